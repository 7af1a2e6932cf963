import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

// A page of the built application over the fake shell, with the tree harness and its styles, transitions off.
async function openTreePage(): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("treeScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("treeStyle") });
  await page.addStyleTag({ content: "* { animation: none !important; transition: none !important; }" });
  return page;
}

async function treePage(selection: string[] = [], expanded: string[] = []): Promise<Page> {
  const page = await openTreePage();
  await page.evaluate(([selected, open]) => globalThis.__vessikTree.mountTree(selected!, open!), [selection, expanded]);
  return page;
}

async function rowBox(page: Page, label: string) {
  const named = page.locator(".tree-row-label", { hasText: new RegExp(`^${label}$`) });
  const row = page.locator(".tree-row").filter({ has: named });
  const found = await row.boundingBox();
  if (!found) throw new Error(`row ${label} is not laid out`);
  return found;
}

const recorded = (page: Page) => page.evaluate(() => structuredClone(globalThis.__vessikTree.record));
const indicators = (page: Page) =>
  page.evaluate(() => document.querySelectorAll(".drop-before, .drop-after, .drop-inside").length);

// Presses on a row's middle and moves to the point at `fraction` of another row's height, in steps.
async function dragTo(page: Page, from: string, to: string, fraction: number): Promise<void> {
  const source = await rowBox(page, from);
  const target = await rowBox(page, to);
  await page.mouse.move(source.x + 60, source.y + source.height / 2);
  await page.mouse.down();
  await page.mouse.move(target.x + 60, target.y + target.height * fraction, { steps: 4 });
}

describe("tree drags", () => {
  it("takes a move under 5 px as a click and one reaching 5 px as a drag whose click is ignored", async () => {
    const page = await treePage();
    const alpha = await rowBox(page, "Alpha");
    await page.mouse.move(alpha.x + 60, alpha.y + 2);
    await page.mouse.down();
    await page.mouse.move(alpha.x + 64, alpha.y + 2);
    await page.mouse.up();
    const beta = await rowBox(page, "Beta");
    await page.mouse.move(beta.x + 60, beta.y + 2);
    await page.mouse.down();
    await page.mouse.move(beta.x + 63, beta.y + 6);
    const dragging = await page.evaluate(() => document.querySelector(".tree")?.classList.contains("tree-dragging"));
    await page.mouse.up();
    expect(dragging).toBe(true);
    expect((await recorded(page)).selections).toEqual([["alpha"]]);
    expect((await recorded(page)).drops).toEqual([]);
  });

  // Quarters of a row that takes drops inside it, halves of one that does not.
  it.each([
    [
      "Folder",
      [
        [0.15, "before"],
        [0.5, "inside"],
        [0.85, "after"],
      ],
    ],
    [
      "Alpha",
      [
        [0.3, "before"],
        [0.7, "after"],
      ],
    ],
  ] as const)("aims at %s before, after or inside by where in its height the pointer is", async (label, cases) => {
    const page = await treePage();
    const id = label.toLowerCase();
    const seen: { shown: string[]; drop: unknown }[] = [];
    for (const [fraction] of cases) {
      await dragTo(page, "Gamma", label, fraction);
      const shown = await page.evaluate(() =>
        [...document.querySelectorAll(".drop-before, .drop-after, .drop-inside")].map((row) =>
          [...row.classList].filter((name) => name.startsWith("drop-")).join(" "),
        ),
      );
      await page.mouse.up();
      seen.push({ shown, drop: (await recorded(page)).drops.at(-1) });
    }
    expect(seen).toEqual(
      cases.map(([, position]) => ({ shown: [`drop-${position}`], drop: [["gamma"], id, position] })),
    );
  });

  it("drops below an open folder at the top of its contents", async () => {
    const page = await treePage([], ["folder"]);
    await dragTo(page, "Gamma", "Folder", 0.9);
    await page.mouse.up();
    expect((await recorded(page)).drops).toEqual([[["gamma"], "inner1", "before"]]);
  });

  it("drags an unselected row alone and a selected one with the whole selection", async () => {
    const page = await treePage(["beta", "alpha"]);
    await dragTo(page, "Gamma", "Folder", 0.5);
    await page.mouse.up();
    await dragTo(page, "Alpha", "Folder", 0.5);
    await page.mouse.up();
    const { drops, selections } = await recorded(page);
    expect(drops).toEqual([
      [["gamma"], "folder", "inside"],
      [["beta", "alpha"], "folder", "inside"],
    ]);
    // A drop on a row withdraws the drag out of the tree.
    expect((await recorded(page)).dragOut.filter((heard) => heard === "cancel")).toHaveLength(2);
    expect(selections).toEqual([]);
  });

  it("shows no indicator over a dragged row and drops nothing there", async () => {
    const page = await treePage(["alpha", "beta"]);
    await dragTo(page, "Alpha", "Beta", 0.2);
    const shown = await indicators(page);
    const faded = await page.evaluate(() => document.querySelectorAll(".tree-row.dragging").length);
    await page.mouse.move(600, 300, { steps: 2 });
    await page.mouse.up();
    expect([shown, faded]).toEqual([0, 2]);
    const { drops, dragOut } = await recorded(page);
    expect(drops).toEqual([]);
    // The drag out of the tree takes the release that no row took.
    expect(dragOut).toEqual(["start alpha,beta", "move inside", "move outside", "drop"]);
  });

  it("cancels on Escape, which no other handler hears", async () => {
    const page = await treePage();
    await dragTo(page, "Gamma", "Alpha", 0.3);
    const before = await indicators(page);
    await page.keyboard.press("Escape");
    const after = await indicators(page);
    await page.mouse.up();
    expect([before, after]).toEqual([1, 0]);
    const { drops, keys, dragOut } = await recorded(page);
    expect(drops).toEqual([]);
    expect(keys).toEqual([]);
    expect(dragOut).toEqual(["start gamma", "move inside", "cancel"]);
  });
});

describe("tree labels", () => {
  it.each([
    ["the same text", "Alpha", []],
    ["a new text", "Apex", [["alpha", "Apex"]]],
  ])("commits %s only when it changed", async (_, text, renames) => {
    const page = await treePage();
    await page.locator(".tree-row-label span", { hasText: /^Alpha$/ }).dblclick();
    const input = page.locator("input.label-text-editor");
    await input.waitFor();
    await input.fill(text);
    await input.press("Enter");
    await input.waitFor({ state: "detached" });
    expect((await recorded(page)).renames).toEqual(renames);
  });
});

describe("system file drags", () => {
  it("reach the innermost target under the pointer, and mark the root only while over the page", async () => {
    const page = await openTreePage();
    await page.evaluate(() => globalThis.__vessikTree.mountDropTargets());
    const marked = () => page.evaluate(() => document.documentElement.classList.contains("os-file-drag"));
    const send = (event: unknown) =>
      page.evaluate((sent) => globalThis.__vessikFake.dragDrop(sent as never), event);
    const marks: boolean[] = [];
    await send({ type: "enter", paths: ["/a.wav", "/p.corvane"], position: { x: 50, y: 50 } });
    marks.push(await marked());
    await send({ type: "over", position: { x: 150, y: 150 } });
    await send({ type: "leave" });
    marks.push(await marked());
    await send({ type: "enter", paths: ["/b.wav"], position: { x: 150, y: 150 } });
    await send({ type: "over", position: { x: 60, y: 60 } });
    await send({ type: "drop", paths: ["/b.wav"], position: { x: 160, y: 170 } });
    marks.push(await marked());
    expect(marks).toEqual([true, false, false]);
    expect((await recorded(page)).targetCalls).toEqual([
      "outer enter /a.wav",
      "outer hover 50,50",
      "outer leave",
      "inner enter /a.wav",
      "inner hover 150,150",
      "inner leave",
      "inner enter /b.wav",
      "inner hover 150,150",
      "inner leave",
      "outer enter /b.wav",
      "outer hover 60,60",
      "outer leave",
      "inner drop /b.wav at 160,170",
    ]);
    expect(opened?.problems).toEqual([]);
  });
});
