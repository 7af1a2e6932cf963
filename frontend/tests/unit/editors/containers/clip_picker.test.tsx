import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ClipKind } from "../../../../src/backend/protocol/values";
import { closePopupMenu, type MenuItemSpec, PopupMenuRoot } from "../../../../src/controls/popup_menu";
import type { AddWhat } from "../../../../src/editors/containers/add_to_container";
import { clipPickerItems, openClipPicker } from "../../../../src/editors/containers/clip_picker";
import { containingClips } from "../../../../src/editors/containers/containing_clips";
import { convertDocument } from "../../../../src/stores/document/model";
import { clipState, documentView, type DocumentParts } from "../../../support/document_builder";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";

// A clip of the kind whose instances play the given clips.
function holding(kind: ClipKind, name: string | null, plays: string[] = []): ClipState {
  return clipState({
    clip: { kind, name, instances: plays.map((_, i) => `inst-${name ?? kind}-${i}`) },
    instances: Object.fromEntries(plays.map((clip, i) => [`inst-${name ?? kind}-${i}`, { input_values: {}, clip }])),
  });
}

const documentOf = (parts: DocumentParts) => convertDocument(documentView(parts));

// seq is held by the stack, which the outer sequence holds; the choice stands apart.
const song = documentOf({
  clips: {
    seq: holding("sequence", "Verse"),
    stack: holding("stack", "Layers", ["seq"]),
    outer: holding("sequence", "Song", ["stack", "choice"]),
    choice: holding("choice", "Fills"),
    n1: holding("notes", null),
    n2: holding("notes", null),
    a1: holding("audio", "Kick"),
  },
  folders: { drums: { name: "Drums", children: [{ type: "clip", id: "a1" }] }, empty: { name: "Later", children: [] } },
  topLevel: [
    { type: "clip", id: "seq" },
    { type: "clip", id: "stack" },
    { type: "clip", id: "outer" },
    { type: "clip", id: "choice" },
    { type: "folder", id: "drums" },
    { type: "folder", id: "empty" },
    { type: "clip", id: "n1" },
    { type: "clip", id: "n2" },
  ],
});

type Shown = { text: string; disabled?: boolean; title?: string; detail?: string; items?: Shown[] } | "---";

function shown(items: readonly MenuItemSpec[]): Shown[] {
  return items.map((item): Shown => {
    if (item.type === "separator") return "---";
    if (item.type === "submenu") return { text: item.text, items: shown(item.items) };
    return {
      text: item.text,
      ...(item.disabled ? { disabled: true } : {}),
      ...(item.title ? { title: item.title } : {}),
      ...(item.detail ? { detail: item.detail } : {}),
    };
  });
}

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
});
afterEach(() => {
  closePopupMenu();
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

describe("containingClips", () => {
  it.each<[string, string[]]>([
    ["seq", ["seq", "stack", "outer"]],
    ["stack", ["stack", "outer"]],
    ["choice", ["choice", "outer"]],
    ["outer", ["outer"]],
  ])("collects %s and the clips that hold it", (target, expected) => {
    expect([...containingClips(song, target)]).toEqual(expected);
  });

  it("ends on clips that hold each other", () => {
    const loop = documentOf({ clips: { a: holding("stack", "a", ["b"]), b: holding("stack", "b", ["a"]) } });
    expect([...containingClips(loop, "a")].sort()).toEqual(["a", "b"]);
  });
});

describe("clip picker", () => {
  it("offers new clips, an import, and the tree with the clips that would contain themselves disabled", () => {
    const { items } = clipPickerItems({ document: song, into: "seq", holdsOne: false, add: () => {} });
    const [newClip, ...rest] = shown(items);
    expect(newClip).toMatchObject({ text: "New Clip" });
    expect(newClip !== "---" && newClip?.items?.map((item) => item !== "---" && item.text)).toEqual([
      "Choice",
      "Loop",
      "Notes",
      "Sequence",
      "Stack",
      "Timeline",
    ]);
    expect(rest).toEqual([
      { text: "Import Audio Files..." },
      "---",
      { text: "Verse", disabled: true, title: "A clip can't contain itself" },
      { text: "Layers", disabled: true, title: "This clip already contains the one you're adding to" },
      { text: "Song", disabled: true, title: "This clip already contains the one you're adding to" },
      { text: "Fills" },
      { text: "Drums", items: [{ text: "Kick" }] },
      { text: "Later", items: [{ text: "Empty", disabled: true }] },
      { text: "Notes 1" },
      { text: "Notes 2" },
    ]);
    const forLoop = clipPickerItems({ document: song, into: "choice", holdsOne: true, add: () => {} });
    expect(shown(forLoop.items)[1]).toEqual({ text: "Import Audio File..." });
  });

  it("adds what is chosen: a new clip, an existing one, or the audio files picked in the dialog", async () => {
    const added: AddWhat[] = [];
    const add = (what: AddWhat) => void added.push(what);
    const { items } = clipPickerItems({ document: song, into: "seq", holdsOne: true, add });
    const [newClip, importAudio, , , , , fills] = items;
    if (newClip?.type !== "submenu" || importAudio?.type !== "item" || fills?.type !== "item") {
      throw new Error("unexpected items");
    }
    const notesItem = newClip.items.find((item) => item.type === "item" && item.text === "Notes");
    if (notesItem?.type === "item") notesItem.action();
    fills.action();
    fake.onQuery("audio_extensions", ok({ type: "audio_extensions", extensions: ["wav"] }));
    fake.answerDialog(["/k.wav"]);
    await importAudio.action();
    fake.answerDialog(null);
    await importAudio.action();
    expect(added).toEqual([
      { type: "new", kind: "notes" },
      { type: "existing", clip: "choice" },
      { type: "audio", paths: ["/k.wav"] },
    ]);
    expect(fake.dialogs.map((dialog) => dialog.args["multiple"])).toEqual([false, false]);
  });

  it("searches every clip with its folders, best first, ties by name, at most 50", () => {
    const clips: Record<string, ClipState> = {};
    for (let i = 0; i < 80; i++) clips[`c${i}`] = holding("notes", `Pad ${String(i).padStart(2, "0")}`);
    clips["deep"] = holding("notes", "Pad");
    clips["other"] = holding("notes", "Bass");
    const many = documentOf({
      clips,
      folders: {
        f: { name: "Synths", children: [{ type: "folder", id: "g" }] },
        g: { name: "Warm", children: [{ type: "clip", id: "deep" }] },
      },
      topLevel: [
        ...Object.keys(clips)
          .filter((id) => id !== "deep")
          .map((id) => ({ type: "clip" as const, id })),
        { type: "folder", id: "f" },
      ],
    });
    const { rows } = clipPickerItems({ document: many, into: "other", holdsOne: false, add: () => {} });
    render(() => <PopupMenuRoot />);
    openClipPicker(new MouseEvent("click", { clientX: 5, clientY: 5 }), {
      document: many,
      into: "c1",
      holdsOne: false,
      add: () => {},
    });
    expect(rows).toHaveLength(82);
    fireEvent.input(screen.getByPlaceholderText("Search clips"), { target: { value: "PAD" } });
    const results = screen.getAllByRole("menuitem");
    expect(results).toHaveLength(50);
    expect(results.slice(0, 3).map((item) => item.textContent)).toEqual(["PadSynths / Warm", "Pad 00", "Pad 01"]);
    expect(results[1]?.getAttribute("title")).toBeNull();
    expect(results[2]?.getAttribute("title")).toBe("A clip can't contain itself");
    fireEvent.input(screen.getByPlaceholderText("Search clips"), { target: { value: "zq" } });
    expect(screen.getByText("No matching clips")).toBeDefined();
  });
});
