// A stand-in for the shell and the back end behind `window.__vessik`, for tests in jsdom and, bundled by
// tests/browser/support, in Chromium. Tests script the back end's answers per request kind (now, later or
// never), push events and channel messages, and read back everything the page sent. Like the shell, it
// settles every call once, rejects unknown operations and unreadable arguments with a text, and passes every
// argument and message through JSON, so what reaches either side is what the wire would carry.
import type { Command } from "../../src/backend/protocol/command";
import type { LoggedErrors } from "../../src/backend/protocol/events";
import type { Mutation } from "../../src/backend/protocol/mutation";
import type { Query } from "../../src/backend/protocol/query";
import type { Menu, MenuEntry } from "../../src/platform/menu";
import type { VessikShell } from "../../src/platform/shell";
import type { DragDropEvent } from "../../src/platform/window";

// The label of the page's own window unless a test gives another: a project window's label is its project.
export const fakeProjectId = "5f0c8a3e-2b71-4d9a-8e64-1c3b9f7a2d10";

export type FakeReply = { status: "ok"; data: unknown } | { status: "error"; error: unknown };

export function ok(data: unknown): FakeReply {
  return { status: "ok", data };
}

export function refused(error: unknown): FakeReply {
  return { status: "error", error };
}

// Leaves a request unanswered until the test calls its `reply`.
export const held: unique symbol = Symbol("held");

export type RequestCommand = "query" | "mutate" | "command";

export interface SentRequest {
  command: RequestCommand;
  // The scope, then the action where the request has one: "project.document", "settings", "asset.audio_import",
  // "workspace.open_project", "audio_engine.trigger_clip".
  kind: string;
  request: Query | Mutation | Command;
  replied: boolean;
  // Sends the request's one reply.
  reply(reply: FakeReply): void;
}

// A fixed reply, `held` for every request of the kind, or a function of the request.
export type RequestHandler =
  | FakeReply
  | typeof held
  | ((request: SentRequest["request"], sent: SentRequest) => FakeReply | Promise<FakeReply> | typeof held);

export interface FakeWindow {
  label: string;
  address: string;
  title: string;
  focused: boolean;
  visible: boolean;
  minWidth: number | null;
  created: Record<string, unknown> | null;
}

export interface ShownDialog {
  op: "dialog.message" | "dialog.open" | "dialog.save";
  args: Record<string, unknown>;
}

export interface FakeBackendOptions {
  label?: string;
  os?: string;
  // Further windows that exist from the start.
  otherWindows?: string[];
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function throughJson<T>(value: T): T {
  const text = JSON.stringify(value);
  return (text === undefined ? null : JSON.parse(text)) as T;
}

export function requestKind(command: RequestCommand, request: unknown): string {
  if (!isRecord(request)) return "unreadable";
  const inner = request[command === "query" ? "query" : command === "mutate" ? "mutation" : "command"];
  const scope = String(request["scope"]);
  return isRecord(inner) && typeof inner["action"] === "string" ? `${scope}.${inner["action"]}` : scope;
}

const requestArgument: Record<RequestCommand, string> = { query: "query", mutate: "mutation", command: "command" };

function findMenuItem(entries: MenuEntry[], id: string): Extract<MenuEntry, { type: "item" }> | undefined {
  for (const entry of entries) {
    if (entry.type === "item" && entry.id === id) return entry;
    if (entry.type === "submenu") {
      const found = findMenuItem(entry.items, id);
      if (found) return found;
    }
  }
  return undefined;
}

export class FakeBackend {
  readonly shell: VessikShell;
  readonly label: string;
  // Every call the page made, in order, with its arguments as the shell received them.
  readonly operations: { op: string; args: unknown }[] = [];
  // Every query, mutation and command, in order.
  readonly requests: SentRequest[] = [];
  readonly windows = new Map<string, FakeWindow>();
  readonly destroyedWindows: string[] = [];
  readonly dialogs: ShownDialog[] = [];
  readonly openedAddresses: string[] = [];
  readonly acknowledgedSequences: number[] = [];
  // The channel each project's process snapshots go to.
  readonly processChannels = new Map<string, string>();
  clipboardText = "";
  menu: Menu[] | null = null;
  loggedErrors: LoggedErrors = { revision: 0, entries: [] };

  private readonly handlers = new Map<string, RequestHandler>();
  private readonly commandOverrides = new Map<string, (args: Record<string, unknown>) => unknown>();
  private readonly serviceOverrides = new Map<string, (args: Record<string, unknown>) => unknown>();
  private readonly channels = new Map<string, (message: unknown) => void>();
  private readonly listeners = new Map<number, { event: string; callback: (payload: unknown) => void }>();
  private readonly dialogAnswers: unknown[] = [];
  private readonly waitingDialogs: ((answer: unknown) => void)[] = [];
  private nextChannel = 1;
  private nextListener = 1;

  constructor(options: FakeBackendOptions = {}) {
    this.label = options.label ?? fakeProjectId;
    for (const label of [this.label, ...(options.otherWindows ?? [])]) {
      this.windows.set(label, {
        label,
        address: label === this.label ? `/project/${label}` : "",
        title: "",
        focused: label === this.label,
        visible: true,
        minWidth: null,
        created: null,
      });
    }
    const info = { label: this.label, os: options.os ?? "linux" };
    this.shell = {
      info,
      invoke: (op, args) => this.invoke(op, args),
      newChannel: (callback) => {
        const reference = `fake-channel-${this.nextChannel++}`;
        this.channels.set(reference, callback);
        return reference;
      },
      dropChannel: (reference) => {
        this.channels.delete(reference);
      },
      listen: (event, callback) => {
        const listener = this.nextListener++;
        this.listeners.set(listener, { event, callback });
        return listener;
      },
      unlisten: (listener) => {
        this.listeners.delete(listener);
      },
    };
  }

  // Answers requests of `kind` (see `SentRequest.kind`) with a fixed reply or a handler's; a kind without a
  // handler is refused with a message naming it.
  onQuery(kind: string, handler: RequestHandler): void {
    this.handlers.set(`query:${kind}`, handler);
  }

  onMutation(kind: string, handler: RequestHandler): void {
    this.handlers.set(`mutate:${kind}`, handler);
  }

  onCommand(kind: string, handler: RequestHandler): void {
    this.handlers.set(`command:${kind}`, handler);
  }

  // Replaces the shell's handling of one of the eight commands: the function's result settles the invoke,
  // and what it throws rejects it. The returned function puts the shell's own handling back, for a fake that
  // outlives the test.
  onInvoke(cmd: string, handler: (args: Record<string, unknown>) => unknown): () => void {
    this.commandOverrides.set(cmd, handler);
    return () => this.commandOverrides.delete(cmd);
  }

  // The same for a service operation such as "window.set_min_width".
  onService(op: string, handler: (args: Record<string, unknown>) => unknown): void {
    this.serviceOverrides.set(op, handler);
  }

  requestsOf(kind: string): SentRequest[] {
    return this.requests.filter((sent) => sent.kind === kind);
  }

  // Sends an event to the page's listeners of `event`.
  emit(event: string, payload: unknown): void {
    for (const listener of [...this.listeners.values()]) {
      if (listener.event === event) listener.callback(throughJson(payload));
    }
  }

  listenerCount(event: string): number {
    return [...this.listeners.values()].filter((listener) => listener.event === event).length;
  }

  // How many channels the page has made and not dropped.
  get openChannels(): number {
    return this.channels.size;
  }

  // Sends a message to a channel the page made; false when there is no such channel (or it was dropped).
  sendOnChannel(reference: string, message: unknown): boolean {
    const callback = this.channels.get(reference);
    callback?.(throughJson(message));
    return callback !== undefined;
  }

  // False when the page has not subscribed to the project's process snapshots.
  sendProcessSnapshot(project: string, snapshot: unknown): boolean {
    const channel = this.processChannels.get(project);
    return channel !== undefined && this.sendOnChannel(channel, snapshot);
  }

  window(label: string = this.label): FakeWindow {
    const found = this.windows.get(label);
    if (!found) throw new Error(`the fake has no window labelled ${label}`);
    return found;
  }

  // Gives the focus to the window labelled `label` (null: to none); the page hears when its own focus changes.
  focus(label: string | null): void {
    const before = this.windows.get(this.label)?.focused;
    for (const window of this.windows.values()) window.focused = window.label === label;
    const after = this.windows.get(this.label)?.focused;
    if (after !== undefined && after !== before) this.emit("window_focus", after);
  }

  // The user asks to close the page's window.
  requestClose(): void {
    this.emit("close_requested", null);
  }

  // The user chooses a menu item; like the shell, only a focused page hears of it. False when none did.
  activateMenuItem(id: string): boolean {
    const item = findMenuItem((this.menu ?? []).flatMap((menu) => menu.items), id);
    if (!item) throw new Error(`the menu has no item ${id}`);
    if (!item.enabled) throw new Error(`the menu item ${id} (${item.text}) is disabled`);
    if (!this.windows.get(this.label)?.focused) return false;
    this.emit("menu_action", id);
    return true;
  }

  dragDrop(event: DragDropEvent): void {
    this.emit("drag_drop", event);
  }

  // The user's answer to the dialog on screen, or to the next one shown: a button ("ok", "cancel", "save",
  // "dont_save"), a list of paths or a path, or null for a cancelled file dialog.
  answerDialog(answer: unknown): void {
    const waiting = this.waitingDialogs.shift();
    if (waiting) waiting(answer);
    else this.dialogAnswers.push(answer);
  }

  private async invoke(op: string, args: unknown): Promise<unknown> {
    const received = throughJson(args);
    this.operations.push({ op, args: received });
    if (!isRecord(received)) throw `unreadable arguments of ${op}`;
    if (op === "invoke") return throughJson(await this.invokeCommand(received));
    const override = this.serviceOverrides.get(op);
    if (override) return throughJson(await override(received));
    return throughJson(await this.service(op, received));
  }

  private async invokeCommand(invocation: Record<string, unknown>): Promise<unknown> {
    const cmd = invocation["cmd"];
    const args = invocation["args"];
    if (typeof cmd !== "string" || !isRecord(args)) throw "unreadable command invocation";
    const override = this.commandOverrides.get(cmd);
    if (override) return override(args);
    switch (cmd) {
      case "query":
      case "mutate":
      case "command":
        return this.takeRequest(cmd, args);
      case "subscribe_process": {
        const project = args["project"];
        const channel = args["channel"];
        if (typeof project !== "string") throw "missing field `project`";
        if (typeof channel !== "string" || !this.channels.has(channel)) throw "invalid channel reference";
        this.processChannels.set(project, channel);
        return null;
      }
      case "acknowledge_process": {
        const sequence = args["sequence"];
        if (typeof sequence !== "number") throw "missing field `sequence`";
        this.acknowledgedSequences.push(sequence);
        return null;
      }
      case "logged_errors":
        return this.loggedErrors;
      case "clear_logged_errors":
        this.loggedErrors = { revision: this.loggedErrors.revision + 1, entries: [] };
        this.emit("errors_changed", this.loggedErrors);
        return null;
      case "show_log_folder":
        return null;
      default:
        throw `command ${cmd} not found`;
    }
  }

  private takeRequest(command: RequestCommand, args: Record<string, unknown>): null {
    const name = requestArgument[command];
    const request = args[name];
    const reference = args["reply"];
    if (!isRecord(request)) throw `missing field \`${name}\``;
    if (typeof reference !== "string" || !this.channels.has(reference)) throw "invalid channel reference";
    const kind = requestKind(command, request);
    const sent: SentRequest = {
      command,
      kind,
      request: request as SentRequest["request"],
      replied: false,
      reply: (reply) => {
        if (sent.replied) throw new Error(`the ${kind} request was already answered`);
        sent.replied = true;
        this.sendOnChannel(reference, reply);
      },
    };
    this.requests.push(sent);
    // The shell settles the invoke before the answer arrives.
    queueMicrotask(() => void this.answer(sent));
    return null;
  }

  private async answer(sent: SentRequest): Promise<void> {
    const handler = this.handlers.get(`${sent.command}:${sent.kind}`);
    if (handler === undefined) {
      sent.reply(refused({ message: `the fake back end has no handler for the ${sent.command} ${sent.kind}` }));
      return;
    }
    const result = typeof handler === "function" ? await handler(sent.request, sent) : handler;
    if (result !== held) sent.reply(result);
  }

  private windowNamedIn(args: Record<string, unknown>): FakeWindow {
    const label = args["label"];
    if (typeof label !== "string") throw "missing field `label`";
    const found = this.windows.get(label);
    if (!found) throw `no window labelled ${label}`;
    return found;
  }

  private showDialog(op: ShownDialog["op"], args: Record<string, unknown>): Promise<unknown> {
    this.dialogs.push({ op, args });
    if (this.dialogAnswers.length > 0) return Promise.resolve(this.dialogAnswers.shift());
    return new Promise((resolve) => this.waitingDialogs.push(resolve));
  }

  private async service(op: string, args: Record<string, unknown>): Promise<unknown> {
    switch (op) {
      case "window.is_focused":
        return this.windowNamedIn(args).focused;
      case "window.show":
        this.windowNamedIn(args).visible = true;
        return null;
      case "window.set_focus":
        this.focus(this.windowNamedIn(args).label);
        return null;
      case "window.set_min_width": {
        const width = args["width"];
        if (width !== null && typeof width !== "number") throw "invalid type: expected a width";
        this.windowNamedIn(args).minWidth = width;
        return null;
      }
      case "window.close": {
        const window = this.windowNamedIn(args);
        if (window.label === this.label) this.requestClose();
        else this.destroy(window.label);
        return null;
      }
      case "window.destroy":
        this.destroy(this.windowNamedIn(args).label);
        return null;
      case "window.list":
        return [...this.windows.keys()];
      case "window.create": {
        const label = args["label"];
        if (typeof label !== "string") throw "missing field `label`";
        if (this.windows.has(label)) throw `a window labelled ${label} already exists`;
        this.windows.set(label, {
          label,
          address: String(args["address"]),
          title: String(args["title"]),
          focused: false,
          visible: args["visible"] === true,
          minWidth: null,
          created: args,
        });
        return null;
      }
      case "menu.set":
        if (!Array.isArray(args["menus"])) throw "missing field `menus`";
        this.menu = args["menus"] as Menu[];
        return null;
      case "dialog.message":
      case "dialog.open":
      case "dialog.save":
        return this.showDialog(op, args);
      case "clipboard.read_text":
        return this.clipboardText;
      case "clipboard.write_text":
        if (typeof args["text"] !== "string") throw "missing field `text`";
        this.clipboardText = args["text"];
        return null;
      case "open_external": {
        const address = args["address"];
        if (typeof address !== "string") throw "missing field `address`";
        if (!/^(https?|mailto):/i.test(address)) throw `only web and mail addresses can be opened: ${address}`;
        this.openedAddresses.push(address);
        return null;
      }
      default:
        throw `the page may not call ${op}`;
    }
  }

  private destroy(label: string): void {
    this.windows.delete(label);
    this.destroyedWindows.push(label);
  }
}

// Makes a fake the page's `window.__vessik`.
export function installFakeBackend(options: FakeBackendOptions = {}): FakeBackend {
  const fake = new FakeBackend(options);
  globalThis.__vessik = fake.shell;
  return fake;
}

export function uninstallFakeBackend(): void {
  globalThis.__vessik = undefined;
}
