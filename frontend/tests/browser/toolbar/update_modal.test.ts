import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

const notes = "## Changes\n\n<b>bold</b> stays text.\n\nSee https://example.com/notes or <mailto:team@example.com>.\n";

// The built application's page over the fake shell, with the update pill ready and its dialog open.
async function openModal(): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("toolbarScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("toolbarStyle") });
  await page.addStyleTag({ content: "* { animation: none !important; transition: none !important; }" });
  await page.evaluate((text) => globalThis.__vessikToolbar.mountReadyPill(text), notes);
  await page.click(".update-pill");
  await page.waitForSelector(".update-modal");
  return page;
}

const focused = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    return element ? `${element.tagName.toLowerCase()}.${element.className}` : "";
  });
const modalCount = (page: Page) => page.locator(".update-modal").count();
const openedAddresses = (page: Page) => page.evaluate(() => globalThis.__vessikFake.openedAddresses);

describe("update modal", () => {
  it.each([
    ["Escape", (page: Page) => page.keyboard.press("Escape")],
    ["Later", (page: Page) => page.click(".update-modal-later")],
    ["a press on the backdrop", (page: Page) => page.mouse.click(5, 300)],
  ])("closes on %s and gives the focus back to the pill", async (_name, close) => {
    const page = await openModal();
    expect(await focused(page)).toBe("div.update-modal");
    await close(page);
    expect(await modalCount(page)).toBe(0);
    expect(await focused(page)).toBe("button.update-pill update-pill-seen");
    expect(opened?.problems).toEqual([]);
  });

  it("stays open for a press that starts in the dialog and ends on the backdrop", async () => {
    const page = await openModal();
    const title = await page.locator(".update-modal-title").boundingBox();
    if (!title) throw new Error("the title is not laid out");
    await page.mouse.move(title.x + 5, title.y + 5);
    await page.mouse.down();
    await page.mouse.move(5, 300, { steps: 3 });
    await page.mouse.up();
    expect(await modalCount(page)).toBe(1);
  });

  it("keeps Tab inside, wrapping both ways", async () => {
    const page = await openModal();
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("a.");
    await page.keyboard.press("Shift+Tab");
    expect(await focused(page)).toBe("button.update-modal-install");
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("a.");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("button.update-modal-later");
  });

  it("shows HTML as text; a mail link does nothing, a bare web address opens outside", async () => {
    const page = await openModal();
    const body = page.locator(".update-modal-notes");
    expect(await body.locator("b").count()).toBe(0);
    expect(await body.textContent()).toContain("<b>bold</b> stays text.");
    const address = page.url();

    await body.locator('a[href^="mailto:"]').click();
    expect(await openedAddresses(page)).toEqual([]);
    await body.locator("a", { hasText: "https://example.com/notes" }).click();
    await expect.poll(() => openedAddresses(page)).toEqual(["https://example.com/notes"]);
    expect(page.url()).toBe(address);
    expect(await modalCount(page)).toBe(1);
  });
});
