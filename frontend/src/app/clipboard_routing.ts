// Cut, copy, paste and select all from the menu or the keyboard: a focused text field edits its own text;
// anywhere else the command becomes a window event that the first view to claim it handles alone.
import { readClipboardText as readPlatformText, writeClipboardText as writePlatformText } from "../platform/clipboard";
import { openExternal as openPlatformExternal } from "../platform/opener";

export type ClipboardKind = "cut" | "copy" | "paste";

const clipboardEvent = "corvane:clipboard";
const selectAllEvent = "corvane:select-all";

const nonTextInputTypes: ReadonlySet<string> = new Set([
  "button",
  "checkbox",
  "color",
  "file",
  "image",
  "radio",
  "range",
  "reset",
  "submit",
]);

const controlSelector = [
  "input:not([type='range'])",
  "textarea",
  "select",
  "button",
  "summary",
  "a[href]",
  "[contenteditable]:not([contenteditable='false'])",
  ...["button", "checkbox", "switch", "radio", "tab", "option", "menu", "treeitem"].map((role) => `[role='${role}']`),
].join(", ");

function focusedElement(): Element | null {
  const active = document.activeElement;
  return active === document.body ? null : active;
}

export function isTextEntryFocused(): boolean {
  const active = focusedElement();
  if (active instanceof HTMLInputElement) return !nonTextInputTypes.has(active.type.toLowerCase());
  if (active instanceof HTMLTextAreaElement) return true;
  return active !== null && isEditable(active);
}

// The nearest element that sets the attribute decides, as editing inherits it.
function isEditable(element: Element): boolean {
  const setting = element.closest("[contenteditable]");
  return setting !== null && setting.getAttribute("contenteditable")?.toLowerCase() !== "false";
}

// Views leave their keyboard shortcuts to a focused control.
export function isControlFocused(): boolean {
  return focusedElement()?.closest(controlSelector) != null;
}

export async function writeClipboardText(text: string): Promise<void> {
  await writePlatformText(text);
}

// Empty when the clipboard cannot be read.
export async function readClipboardText(): Promise<string> {
  try {
    return await readPlatformText();
  } catch (error) {
    console.error("Could not read the clipboard:", error);
    return "";
  }
}

export function openExternal(address: string): Promise<void> {
  return openPlatformExternal(address);
}

function selectedText(): string {
  const active = focusedElement();
  if (active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement) {
    const start = active.selectionStart;
    const end = active.selectionEnd;
    if (start !== null && end !== null) return active.value.slice(start, end);
  }
  return document.getSelection()?.toString() ?? "";
}

function documentSelection(): string {
  return document.getSelection()?.toString() ?? "";
}

export async function clipboardCommand(kind: ClipboardKind): Promise<void> {
  if (isTextEntryFocused()) {
    if (kind === "paste") {
      const text = await readClipboardText();
      if (text !== "") document.execCommand("insertText", false, text);
      return;
    }
    const text = selectedText();
    if (text !== "") {
      await writeClipboardText(text);
      if (kind === "cut") document.execCommand("delete");
    }
    return;
  }
  const event = new CustomEvent<ClipboardKind>(clipboardEvent, { detail: kind, cancelable: true });
  window.dispatchEvent(event);
  if (!event.defaultPrevented && kind === "copy") {
    const text = documentSelection();
    if (text !== "") await writeClipboardText(text);
  }
}

// `handler` returns true to claim the command, which no later handler then sees.
export function onClipboardCommand(handler: (kind: ClipboardKind) => boolean): () => void {
  const listener = (event: Event): void => {
    if (event.defaultPrevented || !(event instanceof CustomEvent)) return;
    if (handler(event.detail as ClipboardKind)) event.preventDefault();
  };
  window.addEventListener(clipboardEvent, listener);
  return () => window.removeEventListener(clipboardEvent, listener);
}

export function selectAll(): void {
  if (isTextEntryFocused()) document.execCommand("selectAll");
  else window.dispatchEvent(new CustomEvent(selectAllEvent));
}

export function onSelectAll(handler: () => void): () => void {
  const listener = (): void => handler();
  window.addEventListener(selectAllEvent, listener);
  return () => window.removeEventListener(selectAllEvent, listener);
}
