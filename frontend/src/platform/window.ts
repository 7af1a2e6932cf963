// The application's windows: the one this page runs in, the others by label, and new ones the page opens
// (the settings and acknowledgements windows). Project windows are opened by the shell itself.
import { isRecord, isStringList, malformed } from "./narrow";
import { callService, listen, shell, type Unlisten } from "./shell";

export interface WindowOptions {
  label: string;
  // The page's path, such as "/settings".
  address: string;
  title: string;
  // Logical pixels.
  size: { width: number; height: number };
  resizable: boolean;
  theme: "dark" | "light";
  // A hidden window shows itself once its page is ready.
  visible: boolean;
  // Painted before the page's first frame.
  background: { red: number; green: number; blue: number };
}

export class AppWindow {
  constructor(readonly label: string) {}

  async isFocused(): Promise<boolean> {
    const focused = await callService("window.is_focused", { label: this.label });
    if (typeof focused !== "boolean") throw malformed("focus state", focused);
    return focused;
  }

  async show(): Promise<void> {
    await callService("window.show", { label: this.label });
  }

  async setFocus(): Promise<void> {
    await callService("window.set_focus", { label: this.label });
  }

  // Sets the window's minimum width in logical pixels (null: none) and clears its other size constraints.
  async setMinWidth(width: number | null): Promise<void> {
    await callService("window.set_min_width", { label: this.label, width });
  }

  // Asks to close the window: the window's page hears "close_requested" and may keep it open.
  async close(): Promise<void> {
    await callService("window.close", { label: this.label });
  }

  // Closes the window without asking its page.
  async destroy(): Promise<void> {
    await callService("window.destroy", { label: this.label });
  }
}

export function currentWindow(): AppWindow {
  return new AppWindow(shell().info.label);
}

export async function windowLabels(): Promise<string[]> {
  const labels = await callService("window.list");
  if (!isStringList(labels)) throw malformed("window list", labels);
  return labels;
}

export async function findWindow(label: string): Promise<AppWindow | null> {
  return (await windowLabels()).includes(label) ? new AppWindow(label) : null;
}

// Refused when a window of that label exists.
export async function createWindow(options: WindowOptions): Promise<AppWindow> {
  await callService("window.create", { ...options });
  return new AppWindow(options.label);
}

// This window gaining (true) or losing (false) the focus.
export function onFocusChanged(handler: (focused: boolean) => void): Unlisten {
  return listen("window_focus", (payload) => {
    if (typeof payload === "boolean") handler(payload);
    else console.error(malformed("focus event", payload));
  });
}

export interface CloseRequest {
  // Keeps the window open.
  preventDefault(): void;
  readonly defaultPrevented: boolean;
}

// Runs `handler` when the user (or `close`) asks to close this window. The window is destroyed once the
// handler has finished unless it prevented that; a handler that fails keeps the window, so that nothing
// unsaved is lost to an error.
export function onCloseRequested(handler: (request: CloseRequest) => void | Promise<void>): Unlisten {
  return listen("close_requested", () => {
    let prevented = false;
    const request: CloseRequest = {
      preventDefault: () => {
        prevented = true;
      },
      get defaultPrevented() {
        return prevented;
      },
    };
    void (async () => {
      try {
        await handler(request);
      } catch (error) {
        console.error("A close request failed; the window stays open:", error);
        return;
      }
      if (!prevented) await currentWindow().destroy();
    })().catch((error: unknown) => console.error("Could not close the window:", error));
  });
}

export interface Point {
  x: number;
  y: number;
}

// Files dragged in from the system. Positions are the pointer's, in CSS pixels of the page.
export type DragDropEvent =
  | { type: "enter"; paths: string[]; position: Point }
  | { type: "over"; position: Point }
  | { type: "drop"; paths: string[]; position: Point }
  | { type: "leave" };

function readPoint(value: unknown): Point | undefined {
  return isRecord(value) && typeof value["x"] === "number" && typeof value["y"] === "number"
    ? { x: value["x"], y: value["y"] }
    : undefined;
}

function readDragDropEvent(payload: unknown): DragDropEvent | undefined {
  if (!isRecord(payload)) return undefined;
  const type = payload["type"];
  if (type === "leave") return { type };
  const position = readPoint(payload["position"]);
  if (!position) return undefined;
  if (type === "over") return { type, position };
  const paths = payload["paths"];
  if ((type === "enter" || type === "drop") && isStringList(paths)) return { type, paths, position };
  return undefined;
}

export function onDragDrop(handler: (event: DragDropEvent) => void): Unlisten {
  return listen("drag_drop", (payload) => {
    const event = readDragDropEvent(payload);
    if (event) handler(event);
    else console.error(malformed("drag-and-drop event", payload));
  });
}
