import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  expect(opened?.problems ?? []).toEqual([]);
  await opened?.close();
  opened = undefined;
});

async function openStrip(count: number, height: number): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("rackScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("rackStyle") });
  await page.evaluate(([devices, high]) => globalThis.__vessikRack.mountStrip(devices, high), [count, height] as const);
  await page.locator(".steps-chain-slot").first().waitFor({ state: "attached" });
  return page;
}

const marks = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll(".steps-chain-hidden")].map((mark) => mark.ariaLabel));

const scrollTo = (page: Page, top: number) =>
  page.evaluate((to) => document.getElementById("overview")!.scrollTo({ top: to, behavior: "instant" }), top);

// Where the first slot's top lies below the input row's bottom.
const firstSlotClearance = (page: Page) =>
  page.evaluate(() => {
    const row = document.querySelector(".steps-chain-type.in")!.getBoundingClientRect();
    const slot = document.querySelector(".steps-chain-slot")!.getBoundingClientRect();
    return slot.top - row.bottom;
  });

describe("channel strip in Chromium", () => {
  it("marks the devices hidden under the type rows as the overview scrolls", async () => {
    const page = await openStrip(20, 400);
    await expect.poll(() => marks(page)).toEqual(["More devices below"]);
    // The type rows stay in sight and the devices pass under them.
    expect(await firstSlotClearance(page)).toBeGreaterThan(0);

    await scrollTo(page, 40);
    await expect.poll(() => marks(page)).toEqual(["More devices above", "More devices below"]);
    expect(await firstSlotClearance(page)).toBeLessThan(0);
    const [rowTop, scrollerTop] = await page.evaluate(() => [
      document.querySelector(".steps-chain-type.in")!.getBoundingClientRect().top,
      document.getElementById("overview")!.getBoundingClientRect().top,
    ]);
    expect(rowTop - scrollerTop).toBeLessThan(20);

    await scrollTo(page, 100_000);
    await expect.poll(() => marks(page)).toEqual(["More devices above"]);
  });

  it("shows no marks when every device is in sight", async () => {
    const page = await openStrip(3, 600);
    await page.locator(".steps-chain-type.out").waitFor({ state: "attached" });
    await expect.poll(() => page.locator(".steps-chain-slot").count()).toBe(3);
    expect(await marks(page)).toEqual([]);
  });
});
