import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

// A page of the built application over the fake shell with the audio editor of a stereo clip mounted in a
// 600 × 300 px box at the page's corner.
async function openAudioEditor(): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("audioEditorScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("audioEditorStyle") });
  await page.addStyleTag({ content: "* { animation: none !important; transition: none !important; }" });
  await page.evaluate(() => globalThis.__vessikAudio.mount());
  return page;
}

// Each canvas's box, how many of its pixels are drawn, and how many of those lie in the top eighth of its
// first 20 columns, which are before the clip and so have no background.
function canvases(page: Page) {
  return page.evaluate(() =>
    [...document.querySelectorAll<HTMLCanvasElement>(".audio .waveform-canvas")].map((canvas) => {
      const box = canvas.getBoundingClientRect();
      const context = canvas.getContext("2d");
      let drawn = 0;
      let high = 0;
      if (context && canvas.width > 0 && canvas.height > 0) {
        const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
        for (let index = 0; index < data.length; index += 4) {
          if ((data[index + 3] as number) === 0) continue;
          drawn += 1;
          const pixel = index / 4;
          if (pixel % canvas.width < 20 && Math.floor(pixel / canvas.width) < canvas.height / 8) high += 1;
        }
      }
      return { y: box.y, height: box.height, drawn, high };
    }),
  );
}

describe("audio core editor", () => {
  it("shows a stereo asset as two equal canvases, channel 0 on top, both drawn", async () => {
    const page = await openAudioEditor();
    await page.waitForFunction(() => {
      const drawn = [...document.querySelectorAll<HTMLCanvasElement>(".audio .waveform-canvas")];
      return drawn.length === 2 && drawn.every((canvas) => canvas.width > 0);
    });
    await expect.poll(async () => (await canvases(page)).every((canvas) => canvas.drawn > 0)).toBe(true);
    const [top, bottom] = await canvases(page);
    expect(top!.height).toBeGreaterThan(0);
    expect(top!.height).toBe(bottom!.height);
    expect(top!.y).toBeLessThan(bottom!.y);
    // Channel 0 is the loud one: only its columns reach the top of the canvas.
    expect(top!.high).toBeGreaterThan(0);
    expect(bottom!.high).toBe(0);
    expect(opened!.problems).toEqual([]);
  });

  it("commits a dragged body start flag", async () => {
    const page = await openAudioEditor();
    const flag = page.locator(".range-boundary-flag", { hasText: "/" });
    const tab = await flag.locator(".range-boundary-flag-tab").boundingBox();
    if (!tab) throw new Error("the body start tab is not laid out");
    // The line at 20 px padding + 16 px inset + 5,280 frames / 100 a pixel, the tab's right column on it.
    expect(tab.x + tab.width - 1).toBe(89);
    await page.mouse.move(tab.x + 8, tab.y + 8);
    await page.mouse.down();
    await page.mouse.move(tab.x + 38, tab.y + 40, { steps: 3 });
    await page.mouse.move(tab.x + 58, tab.y + 60, { steps: 2 });
    await page.mouse.up();
    await expect.poll(() => page.evaluate(() => globalThis.__vessikAudio.bodyStart())).toBe(10_280);
    await expect
      .poll(() => flag.locator(".range-boundary-flag-line").evaluate((line) => line.getBoundingClientRect().x))
      .toBe(139);
    expect(opened!.problems).toEqual([]);
  });
});
