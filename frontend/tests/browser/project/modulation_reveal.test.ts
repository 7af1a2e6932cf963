import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  expect(opened?.problems ?? []).toEqual([]);
  await opened?.close();
  opened = undefined;
});

// The target view over 30 driven inputs in a 300 px box, with its animations playing; `flash`, when given,
// stretches the flash so that a loaded machine's slow round trips cannot miss it.
async function openTargets(flash?: string): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("modulationScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("modulationStyle") });
  if (flash) await page.addStyleTag({ content: `.mod-target-group.revealed { animation-duration: ${flash}; }` });
  await page.evaluate(() => globalThis.__vessikModulation.mountTargets(30));
  await page.locator(".mod-target-group").nth(29).waitFor({ state: "attached" });
  return page;
}

const record = (page: Page) => page.evaluate(() => ({ ...globalThis.__vessikModulation.record }));
const scrollTop = (page: Page) => page.evaluate(() => document.getElementById("targets")!.scrollTop);
const isFlashing = (page: Page, index: number) =>
  page.locator(".mod-target-group").nth(index).evaluate((group) => group.classList.contains("revealed"));
const reveal = (page: Page, index: number) =>
  page.evaluate((at) => globalThis.__vessikModulation.reveal(at), index);

describe("revealing a target", () => {
  it("flashes a target on screen without scrolling, and again for a second request", async () => {
    const page = await openTargets("4s");
    await reveal(page, 1);
    await expect.poll(() => isFlashing(page, 1)).toBe(true);
    expect(await scrollTop(page)).toBe(0);
    // The flash ends by itself.
    await expect.poll(() => isFlashing(page, 1), { timeout: 15000 }).toBe(false);
    await reveal(page, 1);
    await expect.poll(async () => (await record(page)).flashes).toEqual([1, 1]);
    expect((await record(page)).revealed).toBe(2);
  });

  it("restarts a flash that is still playing", async () => {
    const page = await openTargets();
    await reveal(page, 2);
    await expect.poll(async () => (await record(page)).flashes).toEqual([2]);
    await reveal(page, 2);
    await expect.poll(async () => (await record(page)).flashes).toEqual([2, 2]);
  });

  it("scrolls a target below the box into view", async () => {
    const page = await openTargets("5s");
    await reveal(page, 25);
    await expect.poll(() => isFlashing(page, 25)).toBe(true);
    const [group, box] = await page.evaluate(() => {
      const found = document.querySelectorAll(".mod-target-group")[25]!.getBoundingClientRect();
      const host = document.getElementById("targets")!.getBoundingClientRect();
      return [
        { top: found.top, bottom: found.bottom },
        { top: host.top, bottom: host.bottom },
      ];
    });
    // Scrolled down to it, not past it: it shows inside the box.
    expect(await scrollTop(page)).toBeGreaterThan(0);
    expect(group.top).toBeGreaterThanOrEqual(box.top);
    expect(group.top).toBeLessThan(box.bottom);
  });

  it("keeps the flash when an animation inside the group ends", async () => {
    const page = await openTargets("4s");
    await page.addStyleTag({
      content: `@keyframes blink { to { opacity: 0.5; } }
        .mod-target-group.revealed .mod-target-marker { animation: blink 100ms; }`,
    });
    const marker = page.locator(".mod-target-group").nth(0).locator(".mod-target-marker");
    await marker.evaluate((element) =>
      element.addEventListener("animationend", () => element.setAttribute("data-ended", ""), { once: true }),
    );
    await reveal(page, 0);
    await expect.poll(() => marker.evaluate((element) => element.hasAttribute("data-ended"))).toBe(true);
    expect(await isFlashing(page, 0)).toBe(true);
    await expect.poll(() => isFlashing(page, 0), { timeout: 15000 }).toBe(false);
  });
});
