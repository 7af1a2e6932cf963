// Driving and reading the project page in the real window: where its elements lie, clicks and drags through
// WebDriver pointer actions, keys through the GTK key hook, and the page's own queries of the back end.

import { callHook, windows } from "./hooks";
import { pollUntil } from "./poll";
import type { ElementRef, Session } from "./webdriver";

export type Point = { x: number; y: number };
export type Box = { x: number; y: number; width: number; height: number };

export const label = (session: Session) => session.execute<string>(`return window.__vessik.info.label`);

export async function pageMounted(session: Session): Promise<void> {
  await pollUntil("the project page's explorer", 20_000, () =>
    session.execute<boolean>(`return document.querySelector(".explorer-drop-zone") !== null`),
  );
}

// A script's start that finds the first element matching `css` (whose text contains `text`, when given).
const findElement = `
  const [css, text] = arguments;
  const found = [...document.querySelectorAll(css)].find(
    (candidate) => text === null || candidate.textContent.includes(text));`;

// That element's box, in viewport pixels.
export async function boxOf(session: Session, css: string, text?: string): Promise<Box | null> {
  return session.execute<Box | null>(
    `${findElement}
     if (found === undefined) return null;
     const box = found.getBoundingClientRect();
     return { x: box.left, y: box.top, width: box.width, height: box.height };`,
    css,
    text ?? null,
  );
}

export async function waitForBox(session: Session, css: string, text?: string, limitMs = 15_000): Promise<Box> {
  return pollUntil(`${css}${text === undefined ? "" : ` holding "${text}"`} to show`, limitMs, async () => {
    const box = await boxOf(session, css, text);
    return box !== null && box.width > 0 && box.height > 0 ? box : null;
  });
}

// The middle of the part of `css` that `within` shows, for an element inside a scrolling box.
export async function visibleMiddle(session: Session, css: string, within: string): Promise<Point> {
  const [inner, outer] = [await waitForBox(session, css), await waitForBox(session, within)];
  const left = Math.max(inner.x, outer.x);
  const top = Math.max(inner.y, outer.y);
  const right = Math.min(inner.x + inner.width, outer.x + outer.width);
  const bottom = Math.min(inner.y + inner.height, outer.y + outer.height);
  if (right - left < 4 || bottom - top < 4) throw new Error(`${within} shows nothing of ${css}`);
  return { x: Math.round((left + right) / 2), y: Math.round((top + bottom) / 2) };
}

export const middle = (box: Box): Point => ({
  x: Math.round(box.x + box.width / 2),
  y: Math.round(box.y + box.height / 2),
});

export const count = (session: Session, css: string) =>
  session.execute<number>(`return document.querySelectorAll(arguments[0]).length`, css);

export async function waitForCount(session: Session, css: string, wanted: number, limitMs = 15_000): Promise<void> {
  let seen = -1;
  await pollUntil(`${wanted} of ${css}`, limitMs, async () => {
    seen = await count(session, css);
    if (seen !== wanted) throw new Error(`${seen} shown`);
    return true;
  });
}

// Clicks the element as WebDriver does, at its middle.
export async function clickOn(session: Session, css: string, text?: string): Promise<void> {
  await waitForBox(session, css, text);
  const element = await session.execute<ElementRef>(
    `${findElement}
     return found;`,
    css,
    text ?? null,
  );
  await session.click(element);
}

// Chooses a popup menu's entries in turn: a submenu's trigger opens it, an item acts.
export async function chooseMenu(session: Session, ...path: string[]): Promise<void> {
  for (const text of path) {
    const element = await pollUntil(`the menu entry "${text}"`, 10_000, () =>
      session.execute<ElementRef | null>(
        `const item = [...document.querySelectorAll('.popup-menu [role^="menuitem"]')].find(
           (item) => item.querySelector(".popup-menu-item-text")?.textContent === arguments[0]);
         return item !== undefined && item.getBoundingClientRect().height > 0 ? item : null;`,
        text,
      ),
    );
    await session.click(element);
  }
}

export async function doubleClick(session: Session, at: Point): Promise<void> {
  await session.pointer([
    { type: "pointerMove", x: at.x, y: at.y },
    { type: "pointerDown", button: 0 },
    { type: "pointerUp", button: 0 },
    { type: "pointerDown", button: 0 },
    { type: "pointerUp", button: 0 },
  ]);
}

// Presses at `from`, moves to `to` in a few steps and lets go there.
export async function drag(session: Session, from: Point, to: Point, steps = 5): Promise<void> {
  const moves = Array.from({ length: steps }, (_, step) => ({
    type: "pointerMove" as const,
    x: Math.round(from.x + ((to.x - from.x) * (step + 1)) / steps),
    y: Math.round(from.y + ((to.y - from.y) * (step + 1)) / steps),
    duration: 20,
  }));
  await session.pointer([
    { type: "pointerMove", x: from.x, y: from.y },
    { type: "pointerDown", button: 0 },
    ...moves,
    { type: "pointerUp", button: 0 },
  ]);
}

// A key through GTK's own event path (accelerators, Ctrl+Tab, Space), as the window system hands it over.
export async function pressKey(session: Session, key: string, modifiers: string[] = []): Promise<void> {
  await callHook(session, "key", { label: await label(session), key, modifiers });
}

// Accelerators act through the menu, which the focused window's page builds: wait until this window has the
// focus and its menu holds `item` (an "Undo ..." item, say, is there only once its page has an undo step).
export async function menuReady(
  session: Session,
  holds: (items: string[]) => boolean | Promise<boolean>,
  what: string,
): Promise<void> {
  const own = await label(session);
  let state = "";
  await pollUntil(`the window's focus and a menu with ${what}`, 15_000, async () => {
    const focused = (await windows(session)).find((window) => window.label === own)?.focused === true;
    if (!focused) await callHook(session, "focus", { label: own });
    const items = await callHook<string[]>(session, "menu_items");
    state = `focused: ${focused}, menu: ${items.join(", ")}`;
    if (focused && (await holds(items))) return true;
    throw new Error(state);
  });
}

// One of the page's own requests to the back end (cmd "query" or "mutate"), answered on a reply channel.
export async function request<T>(session: Session, cmd: "query" | "mutate", args: Record<string, unknown>): Promise<T> {
  const reply = await session.executeAsync<{ status?: string; data?: unknown; error?: unknown }>(
    `const [cmd, args, done] = arguments;
     const reply = window.__vessik.newChannel((message) => done(message));
     window.__vessik.invoke("invoke", { cmd, args: { ...args, reply } })
       .catch((error) => done({ status: "error", error: String(error) }));`,
    cmd,
    args,
  );
  if (reply.status !== "ok") throw new Error(`the page's ${cmd} failed: ${JSON.stringify(reply)}`);
  return reply.data as T;
}

export async function projectQuery<T>(session: Session, query: Record<string, unknown>): Promise<T> {
  return request<T>(session, "query", { query: { scope: "project", id: await label(session), query } });
}

// Makes a clip of `kind` ("Notes", "Timeline") through the explorer's add menu; the new clip is selected.
export async function newClip(session: Session, kind: string): Promise<void> {
  await clickOn(session, ".explorer-add-button");
  await chooseMenu(session, "New", kind);
  await waitForBox(session, ".tree-row.selected .tree-row-label", kind);
}

// Matches the menu item "Undo {label}" or "Redo {label}" of the project's latest step, as the page learns it.
export function historyItem(session: Session, which: "undo" | "redo") {
  return async (items: string[]) => {
    const { labels } = await projectQuery<{ labels: { undo: string | null; redo: string | null } }>(session, {
      action: "history",
    });
    const label = labels[which];
    return label !== null && items.includes(`${which === "undo" ? "Undo" : "Redo"} ${label}`);
  };
}

// Switches the session to the window that is not among `known` once it shows its project page; its label.
export async function switchToNewWindow(session: Session, known: string[]): Promise<string> {
  const handle = await pollUntil("a new window", 15_000, async () =>
    (await session.windowHandles()).find((found) => !known.includes(found)),
  );
  await session.switchToWindow(handle);
  await pageMounted(session);
  return label(session);
}

// A new project in a window of its own, which the session follows; the windows before it go without asking,
// so that a case starts the same whatever ran before it in the launch. The window has the focus on return.
export async function openNewProject(session: Session): Promise<string> {
  const before = await session.windowHandles();
  // The window the session was on may have gone with the case before.
  await session.switchToWindow(before[before.length - 1]!);
  await pageMounted(session);
  await request(session, "mutate", { mutation: { scope: "workspace", mutation: { action: "new_project" } } });
  const own = await switchToNewWindow(session, before);
  for (const window of await windows(session))
    if (window.label !== own)
      await session.execute(`window.__vessik.invoke("window.destroy", { label: arguments[0] });`, window.label);
  await pollUntil("one window, the new project's, with the focus", 15_000, async () => {
    const shown = await windows(session);
    if (shown.length === 1 && shown[0]!.focused) return true;
    if (!shown.some((window) => window.label === own && window.focused))
      await callHook(session, "focus", { label: own });
    throw new Error(`the windows are ${JSON.stringify(shown)}`);
  });
  return own;
}
