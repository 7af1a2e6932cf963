import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipTreeEntry } from "../../../../src/backend/protocol/values";
import { DropContextProvider } from "../../../../src/project/drops/drop_context";
import { ClipTreeView, type ClipTreeViewProps } from "../../../../src/project/explorer/clip_tree_view";
import { installFakeBackend, uninstallFakeBackend } from "../../../support/fake_backend";

beforeEach(() => {
  installFakeBackend();
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
});

const clip = (id: string): ClipTreeEntry => ({ type: "clip", id });
const folder = (id: string): ClipTreeEntry => ({ type: "folder", id });

const kinds: Record<string, string> = { kick: "notes", loop: "audio" };
const names: Record<string, string> = { kick: "Kick", loop: "Loop", gone: "Unknown Clip" };

function mount(props: Partial<ClipTreeViewProps> = {}) {
  const [selection, setSelection] = createSignal<ClipTreeEntry[]>([]);
  const renames: [string, string][] = [];
  const { container } = render(() => (
    <DropContextProvider>
      <ClipTreeView
        folders={{ drums: { name: "Drums", children: [clip("kick")] } }}
        topLevel={[folder("drums"), clip("loop"), clip("gone")]}
        clipName={(id) => names[id] ?? id}
        clipKind={(id) => kinds[id]}
        clipDescription={(id) => (id === "loop" ? "A drum loop" : "")}
        renameClip={(id, name) => renames.push([id, name])}
        renameFolder={(id, name) => renames.push([id, name])}
        moveEntries={() => {}}
        isFolderExpanded={() => true}
        setFolderExpansion={() => {}}
        selection={selection()}
        setSelection={setSelection}
        {...props}
      />
    </DropContextProvider>
  ));
  const row = (label: string) =>
    [...container.querySelectorAll<HTMLElement>(".tree-row")].find(
      (element) => element.querySelector(".tree-row-label")?.textContent === label,
    )!;
  return { container, row, selection, renames };
}

describe("clip tree rows", () => {
  it("draw each kind's icon, a folder's and the question mark of a clip without data, which cannot be renamed", () => {
    const tree = mount();
    // A row's icon is a mask whose drawing its class names in the style sheet.
    const sheets = [...document.querySelectorAll("style")].map((style) => style.textContent).join("\n");
    const drawing = (label: string) => {
      const mask = tree.row(label).querySelector(".tree-row-icon > .icon-mask");
      const name = [...(mask?.classList ?? [])].find((name) => name !== "icon-mask");
      return name && new RegExp(`\\.${name} \\{ mask-image: url\\("data:image/svg\\+xml,([^"]+)"\\)`).exec(sheets)?.[1];
    };
    const icons = ["Drums", "Kick", "Loop", "Unknown Clip"].map(drawing);
    expect(new Set(icons).size).toBe(4);
    expect(icons.every((icon) => icon !== undefined && decodeURIComponent(icon).startsWith("<svg"))).toBe(true);
    for (const label of ["Loop", "Unknown Clip", "Drums"]) {
      fireEvent.dblClick(tree.row(label).querySelector(".tree-row-label > div")!);
    }
    const editors = [...tree.container.querySelectorAll("input")].map((input) => input.value);
    expect(editors).toEqual(["Drums", "Loop"]);
  });

  it("carry no trailing parts unless the owner gives play, counts or problems", () => {
    const tree = mount();
    expect(tree.container.querySelector(".tree-row-trailing")).toBeNull();
  });

  it("mark a folder's problems with their severity", () => {
    const tree = mount({
      entryProblems: (entry) =>
        entry.type === "folder"
          ? { messages: ["Kick is broken"], severity: "error" }
          : { messages: [], severity: "warning" },
    });
    expect(tree.row("Drums").querySelector(".diagnostic-marker")?.className).toBe("diagnostic-marker error");
    expect(tree.row("Loop").querySelector(".diagnostic-marker")).toBeNull();
  });
});

describe("clip play buttons", () => {
  it("play a clip without selecting its row, and a blocked one says why and does nothing", () => {
    const played: string[] = [];
    const tree = mount({
      onClipPlay: (id) => played.push(id),
      clipPlayBlocked: (id) => (id === "gone" ? "This clip can't play." : undefined),
    });
    const loop = tree.row("Loop").querySelector<HTMLButtonElement>(".clip-play-button")!;
    const gone = tree.row("Unknown Clip").querySelector<HTMLButtonElement>(".clip-play-button")!;
    expect([loop.getAttribute("aria-label"), loop.getAttribute("aria-disabled")]).toEqual(["Play", null]);
    expect([gone.getAttribute("aria-label"), gone.getAttribute("aria-disabled")]).toEqual([
      "This clip can't play.",
      "true",
    ]);
    fireEvent.click(loop);
    fireEvent.click(gone);
    expect(played).toEqual(["loop"]);
    expect(tree.selection()).toEqual([]);
    // Folders have none.
    expect(tree.row("Drums").querySelector(".clip-play-button")).toBeNull();
  });

  it("are absent while clips may not play", () => {
    const tree = mount({ clipInstanceCount: () => 0 });
    expect(tree.container.querySelector(".clip-play-button")).toBeNull();
  });
});

it("shows the instance badge while a clip has playing instances", async () => {
  const [count, setCount] = createSignal(0);
  const tree = mount({ clipInstanceCount: (id) => (id === "loop" ? count() : undefined) });
  expect(tree.container.querySelector(".clip-instance-count")).toBeNull();
  setCount(2);
  expect(tree.row("Loop").querySelector(".clip-instance-count .ticker")?.textContent).toBe("2");
  setCount(3);
  expect(tree.row("Loop").querySelector(".ticker")?.textContent).toBe("3");
  // Without animations the badge goes at once.
  setCount(0);
  await vi.waitFor(() => expect(tree.container.querySelector(".clip-instance-count")).toBeNull());
});
