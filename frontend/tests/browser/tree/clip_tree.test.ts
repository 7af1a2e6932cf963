import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  expect(opened?.problems ?? []).toEqual([]);
  await opened?.close();
  opened = undefined;
});

// A page of the built application over the fake shell with the tree harness and its styles.
async function openHarness(): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("treeScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("treeStyle") });
  return page;
}

const recorded = (page: Page) => page.evaluate(() => structuredClone(globalThis.__vessikTree.record));

async function rowMiddle(page: Page, label: string) {
  const named = page.locator(".tree-row-label", { hasText: new RegExp(`^${label}$`) });
  const box = await page.locator(".tree-row").filter({ has: named }).boundingBox();
  if (!box) throw new Error(`row ${label} is not laid out`);
  return { x: box.x + 60, y: box.y + box.height / 2 };
}

const ghost = (page: Page) =>
  page.evaluate(() => {
    const found = document.querySelector<HTMLElement>(".clip-drag-ghost");
    return found ? { text: found.textContent, left: found.style.left, top: found.style.top } : null;
  });

describe("dragging clips out of the clip tree", () => {
  it("hands one present clip to the target it is released on, with a ghost only outside the tree", async () => {
    const page = await openHarness();
    await page.evaluate(() => globalThis.__vessikTree.mountClipTree());
    const bass = await rowMiddle(page, "Bass");
    const keys = await rowMiddle(page, "Keys");
    await page.mouse.move(bass.x, bass.y);
    await page.mouse.down();
    await page.mouse.move(keys.x, keys.y, { steps: 4 });
    const inside = await ghost(page);
    await page.mouse.move(500, 100, { steps: 4 });
    const outside = await ghost(page);
    await page.mouse.up();
    expect([inside, outside, await ghost(page)]).toEqual([null, { text: "Bass", left: "510px", top: "110px" }, null]);
    expect(await recorded(page)).toMatchObject({ clipDrops: ["bass at 500,100"], moves: [] });
  });

  it.each([
    ["two rows", ["Keys", "Bass"]],
    ["a clip without data", ["Ghost"]],
    ["a folder", ["Drums"]],
  ])("gives nothing to outside targets for %s", async (_, rows) => {
    const page = await openHarness();
    await page.evaluate(() => globalThis.__vessikTree.mountClipTree());
    for (const [index, label] of rows.entries()) {
      const at = await rowMiddle(page, label);
      if (index > 0) await page.keyboard.down("Control");
      await page.mouse.click(at.x, at.y);
      if (index > 0) await page.keyboard.up("Control");
    }
    const from = await rowMiddle(page, rows[0]!);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(500, 100, { steps: 4 });
    const shown = await ghost(page);
    await page.mouse.up();
    expect(shown).toBeNull();
    expect(await recorded(page)).toMatchObject({ clipDrops: [], moves: [] });
  });

  it("moves rows released on the tree instead of handing them out", async () => {
    const page = await openHarness();
    await page.evaluate(() => globalThis.__vessikTree.mountClipTree());
    const keys = await rowMiddle(page, "Keys");
    const drums = await rowMiddle(page, "Drums");
    await page.mouse.move(keys.x, keys.y);
    await page.mouse.down();
    await page.mouse.move(500, 100, { steps: 4 });
    await page.mouse.move(drums.x, drums.y, { steps: 4 });
    await page.mouse.up();
    expect(await recorded(page)).toMatchObject({
      clipDrops: [],
      moves: [[[{ type: "clip", id: "keys" }], "drums", null]],
    });
  });
});

describe("clip tree rows", () => {
  it("draw their icons and chevrons from the style sheet as laid-out masks, one drawing per kind", async () => {
    const page = await openHarness();
    await page.evaluate(() => globalThis.__vessikTree.mountClipTree());
    const drawn = await page.evaluate(() =>
      [...document.querySelectorAll(".tree-row")].map((row) => {
        const icon = row.querySelector(".tree-row-icon > .icon-mask");
        const chevron = row.querySelector(".tree-row-chevron");
        const box = icon?.getBoundingClientRect();
        return {
          icon: icon ? getComputedStyle(icon).maskImage : "none",
          iconSize: box ? [box.width, box.height] : [0, 0],
          chevron: chevron ? getComputedStyle(chevron, "::before").maskImage : "none",
        };
      }),
    );
    const drawing = /^url\("data:image\/svg\+xml,/;
    expect(drawn.length).toBeGreaterThan(2);
    for (const row of drawn) {
      expect(row.icon).toMatch(drawing);
      expect(row.chevron).toMatch(drawing);
      expect(row.iconSize.every((side) => side > 0)).toBe(true);
    }
    expect(new Set(drawn.map((row) => row.icon)).size).toBeGreaterThan(1);
  });
});

describe("the instance badge", () => {
  // Sets the count and reads the badge after `frames` animation frames (the pop-in starts on the next one):
  // its figure and the keyframes of the opacity of each animation on it. Reading in the same task keeps a
  // loaded machine from letting a 100 ms animation end first.
  const setCount = (page: Page, count: number, frames: number) =>
    page.evaluate(
      async ([value, wait]) => {
        globalThis.__vessikTree.setBadgeCount(value);
        for (let frame = 0; frame < wait; frame++) await new Promise((done) => requestAnimationFrame(done));
        const found = document.querySelector<HTMLElement>(".clip-instance-count");
        if (!found) return null;
        const opacities = (element: Element) =>
          element.getAnimations().map((animation) =>
            (animation.effect as KeyframeEffect).getKeyframes().map((keyframe) => keyframe.opacity),
          );
        return {
          text: found.textContent,
          badge: opacities(found),
          ticker: found.querySelector(".ticker")!.getAnimations().map((animation) =>
            (animation.effect as KeyframeEffect).getKeyframes().map((keyframe) => keyframe.transform),
          ),
        };
      },
      [count, frames] as const,
    );
  // Waits until the badge and its figure have no animation left running (one may start when another ends).
  const settle = (page: Page) =>
    page.evaluate(async () => {
      const frame = () => new Promise((done) => requestAnimationFrame(done));
      for (;;) {
        await frame();
        const found = document.querySelector<HTMLElement>(".clip-instance-count");
        const running = [found, found?.querySelector(".ticker")]
          .flatMap((element) => element?.getAnimations() ?? [])
          .filter((animation) => animation.playState === "running");
        if (running.length === 0) break;
        await Promise.all(running.map((animation) => animation.finished.catch(() => undefined)));
      }
      const now = document.querySelector<HTMLElement>(".clip-instance-count");
      return now ? { text: now.textContent, opacity: getComputedStyle(now).opacity } : null;
    });

  it("pops in with the first instance, counts with a slide and pops out after the last", async () => {
    const page = await openHarness();
    await page.evaluate(() => globalThis.__vessikTree.mountBadge());
    expect(await setCount(page, 0, 1)).toBeNull();
    expect(await setCount(page, 1, 1)).toEqual({ text: "1", badge: [["0", "1"]], ticker: [] });
    expect(await settle(page)).toEqual({ text: "1", opacity: "1" });

    // A rising figure leaves upwards first.
    const rising = await setCount(page, 2, 0);
    expect(rising?.ticker[0]?.at(-1)).toMatch(/translateY\(-100%\)/);
    expect(await settle(page)).toEqual({ text: "2", opacity: "1" });

    // It shrinks with its last figure, then goes.
    expect(await setCount(page, 0, 0)).toEqual({ text: "2", badge: [["1", "0"]], ticker: expect.any(Array) });
    expect(await settle(page)).toBeNull();
  });

  it("stays when an instance starts while it pops out", async () => {
    const page = await openHarness();
    await page.evaluate(() => globalThis.__vessikTree.mountBadge());
    await setCount(page, 3, 1);
    await settle(page);
    const seen = await page.evaluate(async () => {
      const opacities = (element: Element) =>
        element.getAnimations().map((animation) =>
          (animation.effect as KeyframeEffect).getKeyframes().map((key) => key.opacity),
        );
      const badge = document.querySelector(".clip-instance-count")!;
      globalThis.__vessikTree.setBadgeCount(0);
      const shrinking = opacities(badge);
      globalThis.__vessikTree.setBadgeCount(1);
      await new Promise((done) => requestAnimationFrame(done));
      return { shrinking, growing: opacities(badge), same: document.querySelector(".clip-instance-count") === badge };
    });
    expect(seen).toEqual({ shrinking: [["1", "0"]], growing: [["0", "1"]], same: true });
    expect(await settle(page)).toEqual({ text: "1", opacity: "1" });
  });
});
