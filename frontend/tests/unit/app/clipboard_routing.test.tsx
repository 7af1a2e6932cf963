import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  clipboardCommand,
  isControlFocused,
  isTextEntryFocused,
  onClipboardCommand,
  onSelectAll,
  readClipboardText,
  selectAll,
  type ClipboardKind,
} from "../../../src/app/clipboard_routing";
import { installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";
import { overrideProperty, restoreProperties } from "../../support/property_overrides";

let fake: FakeBackend;
let editing: ReturnType<typeof vi.fn>;
const unsubscribes: (() => void)[] = [];

beforeEach(() => {
  fake = installFakeBackend();
  // The browser's editing commands act on the focused field; the table checks which ones were asked for.
  editing = vi.fn(() => true);
  overrideProperty(document, "execCommand", { value: editing });
});
afterEach(() => {
  for (const unsubscribe of unsubscribes.splice(0)) unsubscribe();
  document.body.replaceChildren();
  document.getSelection()?.removeAllRanges();
  uninstallFakeBackend();
  vi.restoreAllMocks();
  restoreProperties();
});

// Puts `html` in the page, focuses its first element and selects characters 1 to 4 of a text field.
function focusOn(html: string): HTMLElement {
  document.body.innerHTML = html;
  const element = document.body.firstElementChild as HTMLElement;
  element.focus();
  if (element instanceof HTMLInputElement && element.type === "text") element.setSelectionRange(1, 4);
  if (element instanceof HTMLTextAreaElement) element.setSelectionRange(1, 4);
  return element;
}

function selectPageText(text: string): void {
  const paragraph = document.createElement("p");
  paragraph.textContent = text;
  document.body.append(paragraph);
  const range = document.createRange();
  range.selectNodeContents(paragraph);
  // Adding a range to a selection that has one does nothing.
  document.getSelection()?.removeAllRanges();
  document.getSelection()?.addRange(range);
}

describe("clipboard routing", () => {
  it.each([
    {
      name: "copy in a text input writes the field's selection",
      html: `<input type="text" value="abcdef">`,
      kind: "copy" as const,
      clipboard: "bcd",
      commands: [],
      claimed: [],
    },
    {
      name: "cut in a textarea writes, then deletes the selection",
      html: `<textarea>abcdef</textarea>`,
      kind: "cut" as const,
      clipboard: "bcd",
      commands: [["delete"]],
      claimed: [],
    },
    {
      name: "paste in a text input inserts the clipboard's text",
      html: `<input type="text" value="abcdef">`,
      kind: "paste" as const,
      before: "xyz",
      clipboard: "xyz",
      commands: [["insertText", false, "xyz"]],
      claimed: [],
    },
    {
      name: "paste of an empty clipboard changes nothing",
      html: `<input type="text" value="abcdef">`,
      kind: "paste" as const,
      clipboard: "",
      commands: [],
      claimed: [],
    },
    {
      name: "copy on a range slider goes to the views",
      html: `<input type="range">`,
      kind: "copy" as const,
      clipboard: "",
      commands: [],
      claimed: ["first copy"],
    },
    {
      name: "paste on a button goes to the views, first claimer only",
      html: `<button>b</button>`,
      kind: "paste" as const,
      clipboard: "",
      commands: [],
      claimed: ["first paste"],
    },
  ])("$name", async ({ html, kind, before, clipboard, commands, claimed }) => {
    fake.clipboardText = before ?? "";
    focusOn(html);
    const heard: string[] = [];
    unsubscribes.push(onClipboardCommand((k: ClipboardKind) => (heard.push(`first ${k}`), true)));
    unsubscribes.push(onClipboardCommand((k: ClipboardKind) => (heard.push(`second ${k}`), true)));
    await clipboardCommand(kind);
    expect(fake.clipboardText).toBe(clipboard);
    expect(editing.mock.calls).toEqual(commands);
    expect(heard).toEqual(claimed);
  });

  it("copies the page's selection when no view claims a copy, and leaves it to a view that does", async () => {
    focusOn(`<div tabindex="0">view</div>`);
    selectPageText("chosen words");
    await clipboardCommand("copy");
    expect(fake.clipboardText).toBe("chosen words");

    fake.clipboardText = "";
    unsubscribes.push(onClipboardCommand(() => true));
    await clipboardCommand("copy");
    expect(fake.clipboardText).toBe("");
  });

  it("stops calling a handler once it unsubscribes", async () => {
    const heard: ClipboardKind[] = [];
    const unsubscribe = onClipboardCommand((kind) => (heard.push(kind), false));
    await clipboardCommand("cut");
    unsubscribe();
    await clipboardCommand("cut");
    expect(heard).toEqual(["cut"]);
  });

  it("selects all in a text field, and otherwise tells the views", () => {
    let views = 0;
    unsubscribes.push(onSelectAll(() => views++));
    focusOn(`<textarea>abc</textarea>`);
    selectAll();
    focusOn(`<button>b</button>`);
    selectAll();
    expect(editing.mock.calls).toEqual([["selectAll"]]);
    expect(views).toBe(1);
  });

  it("reads an unreadable clipboard as empty text", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    fake.onService("clipboard.read_text", () => {
      throw "no clipboard";
    });
    expect(await readClipboardText()).toBe("");
  });
});

describe("focus", () => {
  it.each([
    { html: `<input type="text">`, text: true, control: true },
    { html: `<input type="number">`, text: true, control: true },
    { html: `<input type="checkbox">`, text: false, control: true },
    { html: `<input type="range">`, text: false, control: false },
    { html: `<textarea></textarea>`, text: true, control: true },
    { html: `<div contenteditable="true"></div>`, text: true, control: true },
    { html: `<div role="tab" tabindex="0"></div>`, text: false, control: true },
    { html: `<div tabindex="0"></div>`, text: false, control: false },
  ])("$html", ({ html, text, control }) => {
    focusOn(html);
    expect(isTextEntryFocused()).toBe(text);
    expect(isControlFocused()).toBe(control);
  });
});
