// The shell's script interface, which the shell injects into every page as `window.__vessik` before the page's
// own scripts run. This folder is the only code that touches it. Every call is one message: op "invoke" runs
// one of the back end's commands ({cmd, args}); any other op is a service of the shell's table. The shell
// settles every call exactly once and rejects unknown ops and unreadable arguments.

export interface ShellInfo {
  // The label of the window the page runs in.
  label: string;
  // The operating system's name, such as "linux".
  os: string;
}

export interface VessikShell {
  readonly info: ShellInfo;
  invoke(op: string, args: unknown): Promise<unknown>;
  // Registers a callback for the messages the shell sends to a channel; the text it returns is the channel's
  // reference, which a command's argument carries.
  newChannel(callback: (message: unknown) => void): string;
  // Lets go of a channel's callback; what the shell still sends to it is dropped.
  dropChannel(reference: string): void;
  listen(event: string, callback: (payload: unknown) => void): number;
  unlisten(listener: number): void;
}

declare global {
  var __vessik: VessikShell | undefined;
}

export function shell(): VessikShell {
  const injected = globalThis.__vessik;
  if (!injected) {
    throw new Error("the shell's script interface is missing: the page runs outside Corvane Vessik");
  }
  return injected;
}

export type CommandName =
  | "query"
  | "mutate"
  | "command"
  | "subscribe_process"
  | "acknowledge_process"
  | "logged_errors"
  | "clear_logged_errors"
  | "show_log_folder";

// Runs one of the back end's commands; the result is the command's own (null for the three requests, whose
// answers arrive on their reply channels).
export async function invokeCommand(cmd: CommandName, args: Record<string, unknown> = {}): Promise<unknown> {
  return shell().invoke("invoke", { cmd, args });
}

export type ServiceOp =
  | "window.is_focused"
  | "window.show"
  | "window.set_focus"
  | "window.set_min_width"
  | "window.close"
  | "window.destroy"
  | "window.list"
  | "window.create"
  | "menu.set"
  | "dialog.message"
  | "dialog.open"
  | "dialog.save"
  | "clipboard.read_text"
  | "clipboard.write_text"
  | "open_external";

export async function callService(op: ServiceOp, args: Record<string, unknown> = {}): Promise<unknown> {
  return shell().invoke(op, args);
}

export type Unlisten = () => void;

// Calls `handler` with each payload of the event `name` sent to this window until the returned function is
// called.
export function listen(name: string, handler: (payload: unknown) => void): Unlisten {
  const injected = shell();
  const listener = injected.listen(name, handler);
  let listening = true;
  return () => {
    if (listening) {
      listening = false;
      injected.unlisten(listener);
    }
  };
}

// The operating system the shell runs on, such as "linux".
export function platform(): string {
  return shell().info.os;
}
