import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

const heights = [60, 30, 10];

async function openThumbs(): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("thumbsScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("thumbsStyle") });
  await page.addStyleTag({ content: "* { animation: none !important; transition: none !important; }" });
  await page.evaluate((given) => globalThis.__vessikThumbs.mount(given), heights);
  return page;
}

// Per box: whether a header band is laid out, whether a bar is, and how many waveform pixels are drawn
// inside the content area.
function structure(page: Page) {
  return page.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>(".thumbs-harness-box")].map((box) => {
      const header = box.querySelector<HTMLElement>(".thumb-frame-header");
      const content = box.querySelector<HTMLElement>(".thumb-frame-content");
      let drawn = 0;
      for (const canvas of box.querySelectorAll<HTMLCanvasElement>(".clip-thumb-audio-waveform canvas")) {
        const context = canvas.getContext("2d");
        if (!context || canvas.width === 0 || canvas.height === 0) continue;
        const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
        for (let index = 3; index < data.length; index += 4) if (data[index] !== 0) drawn += 1;
      }
      return {
        height: Number(box.dataset["height"]),
        header: header !== null && header.getBoundingClientRect().height === 18,
        content: content !== null && content.getBoundingClientRect().height > 0,
        wash: box.querySelector(".thumb-frame-wash") !== null,
        bar: box.querySelector(".thumb-bar") !== null,
        waveform: drawn > 0,
      };
    }),
  );
}

describe("nested audio thumbnail", () => {
  it("shows its waveform at 60 px, a washed frame at 30 px and a bar at 10 px", async () => {
    const page = await openThumbs();
    await expect
      .poll(() => structure(page), { timeout: 10_000 })
      .toEqual([
        { height: 60, header: true, content: true, wash: false, bar: false, waveform: true },
        { height: 30, header: true, content: true, wash: true, bar: false, waveform: false },
        { height: 10, header: false, content: false, wash: false, bar: true, waveform: false },
      ]);
    expect(opened!.problems).toEqual([]);
  });
});

describe("nested container thumbnails", () => {
  it("draws each child's box inside its parent's box, three containers deep", async () => {
    opened = await openRecordedPage({});
    const { page } = opened;
    await page.addInitScript({ content: inject("thumbsScript") });
    await page.goto(pageAddress("/"), { waitUntil: "load" });
    await page.addStyleTag({ content: inject("thumbsStyle") });
    await page.evaluate(() => globalThis.__vessikThumbs.mountNested());
    // From the outermost frame inwards: whether each frame lies within the frame around it.
    const nesting = () =>
      page.evaluate(() => {
        const frames = [...document.querySelectorAll<HTMLElement>(".thumbs-harness-nested .thumb-frame")];
        return frames.map((frame, index) => {
          const outer = frames[index - 1]?.getBoundingClientRect();
          const own = frame.getBoundingClientRect();
          const inside =
            outer === undefined ||
            (own.left >= outer.left - 0.5 &&
              own.right <= outer.right + 0.5 &&
              own.top >= outer.top - 0.5 &&
              own.bottom <= outer.bottom + 0.5 &&
              own.width > 0 &&
              own.height > 0);
          return inside;
        });
      });
    await expect
      .poll(nesting, { timeout: 10_000 })
      .toEqual([true, true, true, true]);
    expect(
      await page.evaluate(() =>
        [
          ".clip-thumb-timeline-box",
          ".clip-thumb-lanes-instance",
          ".clip-thumb-audio",
        ].map((selector) => document.querySelectorAll(`.thumbs-harness-nested ${selector}`).length),
      ),
    ).toEqual([1, 2, 1]);
    expect(opened.problems).toEqual([]);
  });
});
