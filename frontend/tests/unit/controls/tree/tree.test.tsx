import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Tree, type TreeProps } from "../../../../src/controls/tree/tree";
import type { TreeNode } from "../../../../src/controls/tree/tree_model";

afterEach(cleanup);

const roots: TreeNode[] = [{ id: "folder", children: [{ id: "inner" }] }, { id: "clip" }];
const labels: Record<string, string> = { folder: "Drums", inner: "Kick", clip: "Bass" };

function mountTree(props: Partial<TreeProps> = {}) {
  const [selection, setSelection] = createSignal<string[]>([]);
  const selected: string[][] = [];
  const { container } = render(() => (
    <Tree
      roots={roots}
      label={(id) => labels[id] ?? id}
      selection={selection()}
      onSelect={(ids) => {
        selected.push(ids);
        setSelection(ids);
      }}
      {...props}
    />
  ));
  const row = (label: string) => {
    const found = [...container.querySelectorAll<HTMLElement>(".tree-row")].find(
      (element) => element.querySelector(".tree-row-label")?.textContent === label,
    );
    if (!found) throw new Error(`no row ${label}`);
    return found;
  };
  const expanded = () => container.querySelector(".tree-children")?.classList.contains("expanded");
  return { container, row, selected, expanded };
}

describe("Tree clicks", () => {
  it.each([
    ["a plain click on a row that expands on click selects and opens it", ".tree-row-label", [["folder"]], true],
    ["a click on the chevron only opens", ".tree-row-chevron", [], true],
  ])("%s", (_, part, selections, open) => {
    const tree = mountTree({ expandOnClick: (id) => id === "folder" });
    fireEvent.click(tree.row("Drums").querySelector(part)!);
    expect(tree.selected).toEqual(selections);
    expect(tree.expanded()).toBe(open);
  });

  it("a modified click on a row that expands on click does not toggle it", () => {
    const tree = mountTree({ expandOnClick: () => true });
    fireEvent.click(tree.row("Drums"), { ctrlKey: true });
    expect(tree.expanded()).toBe(false);
  });

  it("asks the owner to change its expansion instead of keeping its own", () => {
    const changes: [string, boolean][] = [];
    const tree = mountTree({ isExpanded: () => true, onExpandedChange: (id, open) => changes.push([id, open]) });
    fireEvent.click(tree.row("Drums").querySelector(".tree-row-chevron")!);
    expect(changes).toEqual([["folder", false]]);
    expect(tree.expanded()).toBe(true);
  });

  it("a shift-click after a background click has no anchor to range from", () => {
    const tree = mountTree({ isExpanded: () => true });
    fireEvent.click(tree.row("Drums"));
    fireEvent.click(tree.container.querySelector(".tree-background")!);
    fireEvent.click(tree.row("Bass"), { shiftKey: true });
    expect(tree.selected).toEqual([["folder"], [], ["clip"]]);
  });

  it("ranges over the rows in view", () => {
    const tree = mountTree({ isExpanded: () => true });
    fireEvent.click(tree.row("Drums"));
    fireEvent.click(tree.row("Bass"), { shiftKey: true });
    expect(tree.selected.at(-1)).toEqual(["folder", "inner", "clip"]);
  });
});

describe("Tree labels", () => {
  it.each([
    ["without onRename", {}],
    ["when the row may not be renamed", { onRename: () => {}, canRename: (id: string) => id !== "clip" }],
  ])("gives no editor %s", (_, props) => {
    const tree = mountTree(props);
    fireEvent.dblClick(tree.row("Bass").querySelector(".tree-row-label > div")!);
    expect(tree.container.querySelector("input.label-text-editor")).toBeNull();
  });

  it.each([
    ["a changed text", "Sub bass", "Enter", [["clip", "Sub bass"]]],
    ["an empty text", "", "Enter", [["clip", ""]]],
    ["the same text", "Bass", "Enter", []],
    ["a discarded edit", "Sub", "Escape", []],
  ])("commits %s only when it differs", async (_, text, key, renames) => {
    const renamed: [string, string][] = [];
    const tree = mountTree({ onRename: (id, name) => renamed.push([id, name]) });
    fireEvent.dblClick(tree.row("Bass").querySelector(".tree-row-label > div")!);
    const input = tree.container.querySelector<HTMLInputElement>("input.label-text-editor")!;
    await vi.waitFor(() => expect(document.activeElement).toBe(input));
    fireEvent.input(input, { target: { value: text } });
    fireEvent.keyDown(input, { key });
    input.blur();
    expect(renamed).toEqual(renames);
    expect(tree.container.querySelector("input.label-text-editor")).toBeNull();
  });
});

describe("Tree tooltips", () => {
  const tips = () => [...document.querySelectorAll(".floating-tooltip")].map((tip) => tip.textContent);

  it("describe their row, show on hover after the delay, close when the text goes and stay shut while renaming", () => {
    vi.useFakeTimers();
    try {
      const [tip, setTip] = createSignal<string | undefined>("Low end");
      const tree = mountTree({ tooltip: (id) => (id === "clip" ? tip() : undefined), onRename: () => {} });
      const row = tree.row("Bass");
      const label = row.querySelector(".tree-row-label")!;
      expect(document.getElementById(row.getAttribute("aria-describedby")!)?.textContent).toBe("Low end");
      expect(tree.row("Drums").hasAttribute("aria-describedby")).toBe(false);

      fireEvent.mouseEnter(label);
      vi.advanceTimersByTime(499);
      expect(tips()).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(tips()).toEqual(["Low end"]);
      setTip(undefined);
      expect(tips()).toEqual([]);
      expect(row.hasAttribute("aria-describedby")).toBe(false);

      setTip("Low end");
      fireEvent.mouseEnter(label);
      vi.advanceTimersByTime(500);
      expect(tips()).toEqual(["Low end"]);
      fireEvent.dblClick(label.firstElementChild!);
      expect(tips()).toEqual([]);
      fireEvent.mouseEnter(label);
      vi.advanceTimersByTime(500);
      expect(tips()).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});
