// Drags that cross the views of a project window: files dragged in from the system and clips dragged out of
// the clip tree. Views register drop targets on their elements for the kinds of drag they take; each drag
// goes to the innermost target under the pointer, which hears enter, hover, leave and drop, always leave
// before the next target's enter and before its own drop.
import { createContext, type JSX, onCleanup, useContext } from "solid-js";
import { openProject } from "../../app/app_menu";
import type { ClipId } from "../../backend/protocol/values";
import { platform } from "../../platform/shell";
import { onDragDrop, type Point } from "../../platform/window";

export interface DropPoint {
  clientX: number;
  clientY: number;
}

export interface FilesPayload {
  kind: "files";
  paths: string[];
}

export interface ClipPayload {
  kind: "clip";
  clip: ClipId;
}

export type DragPayload = FilesPayload | ClipPayload;

export interface TargetHandlers<P> {
  onEnter?: (payload: P) => void;
  onHover?: (point: DropPoint, payload: P) => void;
  onLeave?: () => void;
  onDrop?: (point: DropPoint, payload: P) => void;
}

export interface DropTargetHandlers {
  files?: TargetHandlers<FilesPayload>;
  clip?: TargetHandlers<ClipPayload>;
}

export interface DragHandle {
  over(point: DropPoint): void;
  drop(point: DropPoint): void;
  cancel(): void;
}

export interface DropContextValue {
  register(element: Element, handlers: DropTargetHandlers): void;
  unregister(element: Element): void;
  startDrag(payload: DragPayload, point: DropPoint): DragHandle;
}

// The handlers of a target for one payload, typed by its kind.
type AnyHandlers = TargetHandlers<DragPayload>;

function handlersFor(handlers: DropTargetHandlers, payload: DragPayload): AnyHandlers | undefined {
  return handlers[payload.kind] as AnyHandlers | undefined;
}

export interface DropDispatcher extends DropContextValue {
  enter(point: DropPoint, payload: DragPayload | undefined): void;
  over(point: DropPoint): void;
  drop(point: DropPoint, payload: DragPayload | undefined): void;
  leave(): void;
}

// The registry and routing, over a way to find the element under a point (the page's, outside tests).
export function createDropDispatcher(
  elementAt: (point: DropPoint) => Element | null = (point) => document.elementFromPoint(point.clientX, point.clientY),
): DropDispatcher {
  const registry = new Map<Element, DropTargetHandlers>();
  let payload: DragPayload | undefined;
  let current: AnyHandlers | undefined;

  function resolve(point: DropPoint, of: DragPayload): AnyHandlers | undefined {
    for (let element = elementAt(point); element; element = element.parentElement) {
      const handlers = registry.get(element);
      const found = handlers ? handlersFor(handlers, of) : undefined;
      if (found) return found;
    }
    return undefined;
  }

  function hover(point: DropPoint, of: DragPayload): void {
    const target = resolve(point, of);
    if (target !== current) {
      current?.onLeave?.();
      current = target;
      current?.onEnter?.(of);
    }
    current?.onHover?.(point, of);
  }

  function leaveCurrent(): void {
    const left = current;
    current = undefined;
    left?.onLeave?.();
  }

  const dispatcher: DropDispatcher = {
    register: (element, handlers) => void registry.set(element, handlers),
    unregister: (element) => void registry.delete(element),
    enter(point, entering) {
      payload = entering;
      if (entering) hover(point, entering);
    },
    over(point) {
      if (payload) hover(point, payload);
    },
    drop(point, dropped) {
      const target = dropped ? resolve(point, dropped) : undefined;
      leaveCurrent();
      payload = undefined;
      if (dropped && target) target.onDrop?.(point, dropped);
    },
    leave() {
      leaveCurrent();
      payload = undefined;
    },
    startDrag(dragged, point) {
      dispatcher.enter(point, dragged);
      return {
        over: (at) => dispatcher.over(at),
        drop: (at) => dispatcher.drop(at, dragged),
        cancel: () => dispatcher.leave(),
      };
    },
  };
  return dispatcher;
}

// A project folder: a path ending in ".corvane", perhaps with a trailing slash, in any letter case.
export function isProjectFolder(path: string): boolean {
  return /\.corvane\/?$/i.test(path);
}

// What the dropped paths carry to the views: those that are not project folders, or nothing.
export function filesPayload(paths: readonly string[]): FilesPayload | undefined {
  const files = paths.filter((path) => !isProjectFolder(path));
  return files.length > 0 ? { kind: "files", paths: files } : undefined;
}

// The shell's position in the page's client coordinates. Only the other desktop platform reports device
// pixels; this one's shell sends CSS pixels.
export function clientPoint(position: Point, os: string, pixelRatio: number): DropPoint {
  const scale = os === "windows" ? pixelRatio || 1 : 1;
  return { clientX: position.x / scale, clientY: position.y / scale };
}

// Opens dropped project folders one after the other; a failure is logged and the rest still open.
export async function openProjectFolders(paths: readonly string[]): Promise<void> {
  for (const path of paths.filter(isProjectFolder)) {
    try {
      await openProject(path);
    } catch (error) {
      console.error(`Could not open the dropped project ${path}:`, error);
    }
  }
}

// Routes the system's file drags to the dispatcher until the returned function is called. While files are
// over the page, the root element has class `os-file-drag`: their pointer does not count as hovering.
export function followSystemDrags(dispatcher: DropDispatcher, root: Element = document.documentElement): () => void {
  const os = platform();
  const pointOf = (position: Point) => clientPoint(position, os, window.devicePixelRatio);
  let unlisten: (() => void) | undefined;
  try {
    unlisten = onDragDrop((event) => {
      switch (event.type) {
        case "enter":
          root.classList.add("os-file-drag");
          dispatcher.enter(pointOf(event.position), filesPayload(event.paths));
          break;
        case "over":
          dispatcher.over(pointOf(event.position));
          break;
        case "drop":
          root.classList.remove("os-file-drag");
          dispatcher.drop(pointOf(event.position), filesPayload(event.paths));
          void openProjectFolders(event.paths);
          break;
        case "leave":
          root.classList.remove("os-file-drag");
          dispatcher.leave();
          break;
      }
    });
  } catch (error) {
    console.error("Could not follow files dragged in from the system:", error);
  }
  return () => {
    root.classList.remove("os-file-drag");
    unlisten?.();
    dispatcher.leave();
  };
}

const DropContext = createContext<DropContextValue>();

// One per project window: every view below shares its registry and its drags.
export function DropContextProvider(props: { children: JSX.Element }) {
  const dispatcher = createDropDispatcher();
  onCleanup(followSystemDrags(dispatcher));
  return <DropContext.Provider value={dispatcher}>{props.children}</DropContext.Provider>;
}

// A ref callback that makes its element a drop target with these handlers for as long as it is mounted.
export function useDropTarget(handlers: DropTargetHandlers): (element: Element | undefined) => void {
  const context = useContext(DropContext);
  if (!context) throw new Error("useDropTarget used outside DropContext");
  let registered: Element | undefined;
  onCleanup(() => {
    if (registered) context.unregister(registered);
    registered = undefined;
  });
  return (element) => {
    if (element === registered) return;
    if (registered) context.unregister(registered);
    registered = element;
    if (element) context.register(element, handlers);
  };
}

export function useDragSource(): DropContextValue["startDrag"] {
  const context = useContext(DropContext);
  if (!context) throw new Error("useDragSource used outside DropContext");
  return (payload, point) => context.startDrag(payload, point);
}
