import { afterEach, describe, expect, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "./support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

// A window narrower than the document's 80-character rules, which have no place to break.
async function openNarrowWindow(): Promise<RecordedPage> {
  opened = await openRecordedPage({ label: "acknowledgements" });
  await opened.page.setViewportSize({ width: 360, height: 480 });
  await opened.page.goto(pageAddress("/acknowledgements"), { waitUntil: "load" });
  await opened.page.locator("main.acknowledgements pre").waitFor();
  return opened;
}

describe("the acknowledgements window", () => {
  it("wraps a line wider than the window instead of scrolling sideways", async () => {
    const { page, problems } = await openNarrowWindow();
    const text = await page.locator("main.acknowledgements pre").textContent();
    expect(text).toContain(`\n${"=".repeat(80)}\n`);
    const sizes = await page.evaluate(() => {
      const main = document.querySelector("main.acknowledgements");
      const pre = main?.querySelector("pre");
      return {
        main: [main?.scrollWidth, main?.clientWidth],
        pre: [pre?.scrollWidth, pre?.clientWidth],
        page: [document.documentElement.scrollWidth, document.documentElement.clientWidth],
        // A rule of 80 characters set on one line would be this wide.
        rule: (() => {
          const probe = document.createElement("span");
          probe.textContent = "=".repeat(80);
          pre?.append(probe);
          probe.style.whiteSpace = "pre";
          const width = probe.getBoundingClientRect().width;
          probe.remove();
          return width;
        })(),
      };
    });
    expect(sizes.rule).toBeGreaterThan(360);
    for (const [scroll, client] of [sizes.main, sizes.pre, sizes.page]) expect(scroll).toBeLessThanOrEqual(client ?? 0);
    expect(problems).toEqual([]);
  });

  it("lets a passage of the document be selected", async () => {
    const { page, problems } = await openNarrowWindow();
    const box = await page.locator("main.acknowledgements pre").boundingBox();
    if (!box) throw new Error("the document is not laid out");
    await page.mouse.move(box.x + 2, box.y + 4);
    await page.mouse.down();
    await page.mouse.move(box.x + 200, box.y + 60, { steps: 5 });
    await page.mouse.up();
    const selected = await page.evaluate(() => getSelection()?.toString() ?? "");
    expect(selected.length).toBeGreaterThan(20);
    expect(selected.startsWith("Corvane Vessik — Third-Party")).toBe(true);
    expect(problems).toEqual([]);
  });
});
