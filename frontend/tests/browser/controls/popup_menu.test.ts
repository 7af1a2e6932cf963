import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { RecordedPage } from "../support/page";
import { openControlsPage } from "./controls_page";
import type { EntryData } from "./harness";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

async function openMenuPage(): Promise<Page> {
  opened = await openControlsPage();
  await opened.page.evaluate(() => globalThis.__vessikControls.mountPopupMenuRoot());
  return opened.page;
}

async function openMenu(page: Page, x: number, y: number, entries: EntryData[], searchable = false) {
  await page.evaluate(
    ([x, y, entries, searchable]) => globalThis.__vessikControls.openMenu(x, y, entries, searchable),
    [x, y, entries, searchable] as const,
  );
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).boundingBox();
  if (!found) throw new Error(`${selector} is not laid out`);
  return found;
}

const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent ?? "");

const threeItems: EntryData[] = [
  { type: "item", text: "Alpha" },
  { type: "item", text: "Beta", disabled: true },
  { type: "item", text: "Gamma" },
];

describe("popup menu placement", () => {
  it("keeps a menu opened at the bottom-right corner the margin inside both edges", async () => {
    const page = await openMenuPage();
    const viewport = page.viewportSize()!;
    await openMenu(page, viewport.width, viewport.height, threeItems);
    const panel = await box(page, ".popup-menu");
    expect(panel.x + panel.width).toBeCloseTo(viewport.width - 8, 0);
    expect(panel.y + panel.height).toBeCloseTo(viewport.height - 8, 0);
  });

  it("opens a submenu on the left of its trigger when the right has no room, first item level with it", async () => {
    const page = await openMenuPage();
    const viewport = page.viewportSize()!;
    await openMenu(page, viewport.width, 100, [{ type: "submenu", text: "More", items: threeItems }]);
    await page.locator(".popup-menu-submenu-trigger").focus();
    await page.keyboard.press("ArrowRight");
    const trigger = await box(page, ".popup-menu-submenu-trigger");
    const submenu = await box(page, ".popup-menu-submenu-panel");
    expect(submenu.x + submenu.width).toBeCloseTo(trigger.x, 0);
    const firstItem = await box(page, ".popup-menu-submenu-panel .popup-menu-item >> nth=0");
    expect(firstItem.y).toBeCloseTo(trigger.y, 0);
    expect(await page.locator(".popup-menu-submenu-trigger").getAttribute("aria-expanded")).toBe("true");
    // Its first enabled item takes the focus one frame later; Arrow Left returns it to the trigger.
    await expect.poll(() => focusedText(page)).toBe("Alpha");
    await page.keyboard.press("ArrowLeft");
    expect(await page.locator(".popup-menu").count()).toBe(1);
    expect(await focusedText(page)).toBe("More");
  });
});

describe("popup menu pointer and keys", () => {
  it("does not highlight the item under the pointer until the pointer moves", async () => {
    const page = await openMenuPage();
    await page.mouse.move(100, 100);
    await openMenu(page, 90, 90, threeItems);
    const alpha = page.locator(".popup-menu-item", { hasText: "Alpha" });
    const background = () => alpha.evaluate((element) => getComputedStyle(element).backgroundColor);
    const idle = await background();
    await page.mouse.move(100, 100);
    expect(await page.locator(".popup-menu-overlay").getAttribute("class")).toContain("popup-menu-pointer-still");
    expect(await background()).toBe(idle);
    await page.mouse.move(102, 101);
    expect(await page.locator(".popup-menu-overlay").getAttribute("class")).not.toContain("pointer-still");
    expect(await background()).not.toBe(idle);
  });

  it("moves Arrow Down past disabled items and wraps past the last", async () => {
    const page = await openMenuPage();
    await openMenu(page, 50, 50, threeItems);
    const seen: string[] = [];
    for (let press = 0; press < 3; press++) {
      await page.keyboard.press("ArrowDown");
      seen.push(await focusedText(page));
    }
    expect(seen).toEqual(["Alpha", "Gamma", "Alpha"]);
    await page.keyboard.press("ArrowUp");
    expect(await focusedText(page)).toBe("Gamma");
  });

  it("sends a letter typed on an item of a searchable menu to the search field, which filters", async () => {
    const page = await openMenuPage();
    await openMenu(page, 50, 50, threeItems, true);
    const field = page.locator(".popup-menu-search");
    expect(await field.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.press("ArrowDown");
    expect(await focusedText(page)).toBe("Alpha");
    await page.keyboard.press("g");
    expect(await field.evaluate((element) => element === document.activeElement)).toBe(true);
    expect(await field.inputValue()).toBe("g");
    expect(await page.locator(".popup-menu-item").allTextContents()).toEqual(["Gamma"]);
    await page.keyboard.press("z");
    expect(await page.locator(".popup-menu-empty").textContent()).toBe("Nothing found");
    // Enter chooses the first result.
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Enter");
    expect(await page.locator(".popup-menu-overlay").count()).toBe(0);
    expect(await page.evaluate(() => globalThis.__vessikControls.chosen)).toEqual(["Gamma"]);
  });

  it("closes on Escape and returns the focus; a press outside closes without choosing; a click chooses", async () => {
    const page = await openMenuPage();
    await page.evaluate(() => {
      const button = document.createElement("button");
      button.id = "opener";
      button.textContent = "Opener";
      document.body.append(button);
      button.focus();
    });
    await openMenu(page, 50, 50, threeItems);
    await page.keyboard.press("Escape");
    expect(await page.locator(".popup-menu-overlay").count()).toBe(0);
    expect(await focusedText(page)).toBe("Opener");

    await openMenu(page, 50, 50, threeItems);
    await page.mouse.click(600, 500);
    expect(await page.locator(".popup-menu-overlay").count()).toBe(0);
    await openMenu(page, 50, 50, threeItems);
    // Playwright refuses to click an aria-disabled button, so the pointer presses it directly.
    const beta = await box(page, ".popup-menu-item >> nth=1");
    await page.mouse.click(beta.x + 4, beta.y + 4);
    expect(await page.locator(".popup-menu-overlay").count()).toBe(1);
    await page.locator(".popup-menu-item", { hasText: "Gamma" }).click();
    expect(await page.locator(".popup-menu-overlay").count()).toBe(0);
    expect(await page.evaluate(() => globalThis.__vessikControls.chosen)).toEqual(["Gamma"]);
    expect(opened?.problems).toEqual([]);
  });
});
