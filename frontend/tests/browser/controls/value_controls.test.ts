import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { RecordedPage } from "../support/page";
import { openControlsPage } from "./controls_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

async function openPage(): Promise<Page> {
  opened = await openControlsPage();
  return opened.page;
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).boundingBox();
  if (!found) throw new Error(`${selector} is not laid out`);
  return found;
}

const changes = (page: Page) =>
  page.evaluate(() => globalThis.__vessikControls.changes.map(([value, phase]): [number, string] => [value, phase]));
const shown = (page: Page) => page.locator("[aria-label=Number]").inputValue();

describe("number input", () => {
  async function pressInput(page: Page): Promise<{ x: number; y: number }> {
    const input = await box(page, "[aria-label=Number]");
    const at = { x: input.x + input.width / 2, y: input.y + input.height / 2 };
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    return at;
  }

  it("drags a bounded value in snapped steps, never past a bound, turning back at once", async () => {
    const page = await openPage();
    // 0..10 moves 0.02 per step at 25 px per unit.
    await page.evaluate(() => globalThis.__vessikControls.mountNumberInput(9.5, { min: 0, max: 10 }));
    const { x, y } = await pressInput(page);
    expect(await page.evaluate(() => document.body.style.cursor)).toBe("ns-resize");
    await page.mouse.move(x, y - 2);
    expect(await changes(page)).toEqual([]);
    await page.mouse.move(x, y - 5);
    expect(await shown(page)).toBe("9.70");
    // Far past the top bound, then 5 px back down: the value leaves the bound with the first pixels.
    await page.mouse.move(x, y - 200, { steps: 8 });
    expect(await shown(page)).toBe("10.00");
    await page.mouse.move(x, y - 195);
    expect(await shown(page)).toBe("9.80");
    await page.mouse.up();
    const seen = await changes(page);
    for (const [value] of seen) {
      expect(value).toBeLessThanOrEqual(10);
      expect(Math.abs(value * 50 - Math.round(value * 50))).toBeLessThan(1e-9);
    }
    expect(seen.filter(([, phase]) => phase === "commit")).toEqual([[9.8, "commit"]]);
    expect(seen.at(-2)).toEqual([9.8, "move"]);
    expect(await page.evaluate(() => document.body.style.cursor)).toBe("");
    expect(await shown(page)).toBe("9.80");
  });

  it("switches to the fine scale from the last value when Shift goes down mid-drag", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountNumberInput(5, { whole: true }));
    const { x, y } = await pressInput(page);
    await page.mouse.move(x, y - 20);
    expect(await shown(page)).toBe("7");
    await page.keyboard.down("Shift");
    await page.mouse.move(x, y - 60);
    expect(await shown(page)).toBe("7");
    await page.mouse.move(x, y - 120);
    expect(await shown(page)).toBe("8");
    await page.keyboard.up("Shift");
    await page.mouse.move(x, y - 130);
    expect(await shown(page)).toBe("9");
    await page.mouse.up();
    expect((await changes(page)).filter(([, phase]) => phase === "commit")).toEqual([[9, "commit"]]);
  });

  it("cancels when the pointer capture is lost, and a release afterwards commits nothing", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountNumberInput(3, { whole: true }));
    const { x, y } = await pressInput(page);
    await page.mouse.move(x, y - 30);
    expect(await shown(page)).toBe("6");
    const captured = await page.evaluate(() => {
      const input = document.querySelector<HTMLInputElement>("[aria-label=Number]")!;
      const had = input.hasPointerCapture(1);
      input.releasePointerCapture(1);
      return had;
    });
    expect(captured).toBe(true);
    // The loss is told with the next pointer event.
    await page.mouse.move(x, y - 60);
    expect(await shown(page)).toBe("3");
    await page.mouse.up();
    expect(await changes(page)).toEqual([
      [6, "move"],
      [3, "cancel"],
    ]);
  });

  it("takes the focus on a double click only, selecting the text, and Escape restores it", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountNumberInput(2.5, { min: 0, max: 10 }));
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null);
    await page.click("[aria-label=Number]");
    expect(await focused()).toBeNull();
    await page.dblclick("[aria-label=Number]");
    expect(await focused()).toBe("Number");
    expect(
      await page.evaluate(() => {
        const input = document.querySelector<HTMLInputElement>("[aria-label=Number]")!;
        return [input.selectionStart, input.selectionEnd];
      }),
    ).toEqual([0, 4]);
    await page.keyboard.type("7.25");
    expect(await shown(page)).toBe("7.25");
    await page.keyboard.press("Escape");
    expect(await focused()).toBeNull();
    expect(await shown(page)).toBe("2.50");
    expect(await changes(page)).toEqual([]);
  });
});

describe("slider", () => {
  it("shows and commits the snapped value where it is pressed", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountSlider(0.8, 0, 1, 0.1));
    const track = await box(page, "[aria-label=Slider]");
    await page.mouse.move(track.x + track.width * 0.31, track.y + track.height / 2);
    await page.mouse.down();
    const fraction = () =>
      page.evaluate(() =>
        document.querySelector<HTMLElement>(".slider-stack")!.style.getPropertyValue("--slider-fraction"),
      );
    expect(await fraction()).toBe("0.3");
    await page.mouse.up();
    expect(await changes(page)).toEqual([
      [0.3, "move"],
      [0.3, "commit"],
    ]);
    expect(await page.locator("[aria-label=Slider]").inputValue()).toBe("0.3");
  });

  it("puts the thumb at the left end when min equals max", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountSlider(4, 4, 4));
    const marks = await box(page, ".slider-marks");
    const thumb = await box(page, ".slider-thumb");
    expect(thumb.x + thumb.width / 2).toBeCloseTo(marks.x, 0);
  });
});

describe("driven switch", () => {
  it("ignores clicks and shows its card on hover", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountDrivenToggle());
    // Pressed by the pointer: a control marked aria-disabled is one Playwright won't click.
    const toggle = await box(page, "[aria-label=Loop]");
    await page.mouse.click(toggle.x + toggle.width / 2, toggle.y + toggle.height / 2);
    const state = await page.evaluate(() => {
      const box = document.querySelector<HTMLInputElement>("[aria-label=Loop]")!;
      return { checked: box.checked, indeterminate: box.indeterminate, className: box.className };
    });
    expect(state).toEqual({ checked: false, indeterminate: true, className: "toggle driven" });
    expect(await page.evaluate(() => [...globalThis.__vessikControls.mapped])).toEqual([]);
    // The press hid the card; it comes back when the pointer enters again.
    await page.mouse.move(0, 0);
    await page.mouse.move(toggle.x + toggle.width / 2, toggle.y + toggle.height / 2);
    await expect.poll(() => page.locator(".floating-tooltip .target-card").textContent()).toContain("Gate");
  });
});

describe("mapping overlays", () => {
  it("titles the grey overlay with its refusal and maps through the coloured one", async () => {
    const page = await openPage();
    const refusal = "Bool source can't connect to decimal input";
    await page.evaluate((text) => globalThis.__vessikControls.mountMappingTargets(text), refusal);
    const grey = page.locator(".refused .mapping-overlay");
    expect(await grey.getAttribute("class")).toBe("mapping-overlay mapping-overlay-disabled");
    expect(await grey.getAttribute("title")).toBe(refusal);
    // Clicks land on the overlays, above the controls.
    await page.click(".refused");
    await page.click(".allowed");
    expect(await page.evaluate(() => [...globalThis.__vessikControls.mapped])).toEqual(["allowed"]);
    const cursor = await page
      .locator(".allowed .mapping-overlay-target")
      .evaluate((element) => getComputedStyle(element).cursor);
    expect(cursor).toBe("crosshair");
  });
});

describe("knob", () => {
  // The knob's centre; its drag runs 1 per pixel over 0..100.
  const centre = { x: 100, y: 150 };
  const tooltip = (page: Page) => page.locator(".floating-tooltip").textContent();

  async function press(page: Page) {
    await page.mouse.move(centre.x, centre.y);
    await page.mouse.down();
  }

  it("sends nothing for a press released within 1 px", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountKnob(50));
    await press(page);
    await page.mouse.move(centre.x, centre.y - 0.5);
    await page.mouse.up();
    expect(await changes(page)).toEqual([]);
  });

  it("continues from the last value at a tenth of the speed and step while Shift is held", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountKnob(50));
    await press(page);
    await page.mouse.move(centre.x, centre.y - 10);
    expect(await tooltip(page)).toBe("60");
    await page.keyboard.down("Shift");
    await page.mouse.move(centre.x, centre.y - 13);
    expect(await tooltip(page)).toBe("60.3");
    await page.keyboard.up("Shift");
    await page.mouse.move(centre.x, centre.y - 23);
    expect(await tooltip(page)).toBe("70");
    await page.mouse.up();
    expect(await changes(page)).toEqual([
      [60, "move"],
      [60.3, "move"],
      [70, "move"],
      [70, "commit"],
    ]);
  });

  it("ignores presses when driven and draws only the band", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountKnob(50, true));
    await press(page);
    await page.mouse.move(centre.x, centre.y - 30);
    await page.mouse.up();
    expect(await changes(page)).toEqual([]);
    const counts = await page.evaluate(() =>
      [".knob-driven-band", ".knob-arc", ".knob-pointer"].map((part) => document.querySelectorAll(part).length),
    );
    expect(counts).toEqual([1, 0, 0]);
  });

  it("sends the known value with cancel when the capture is lost", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountKnob(50));
    await press(page);
    await page.mouse.move(centre.x, centre.y - 20);
    const captured = await page.evaluate(() => {
      const svg = document.querySelector(".knob-svg")!;
      const had = svg.hasPointerCapture(1);
      svg.releasePointerCapture(1);
      return had;
    });
    expect(captured).toBe(true);
    await page.mouse.move(centre.x, centre.y - 40);
    await page.mouse.up();
    expect(await changes(page)).toEqual([
      [70, "move"],
      [50, "cancel"],
    ]);
  });
});

describe("fader", () => {
  // 200 px from y = 100: 0 dB 30 px down, 0.4 dB per pixel above it.
  const x = 60;
  const thumbTop = (page: Page) => page.evaluate(() => document.querySelector<HTMLElement>(".fader-thumb")!.style.top);

  it("commits exactly the snap value for a release within the threshold", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountFader(-6));
    await page.mouse.move(x, 140);
    await page.mouse.down();
    await page.mouse.move(x, 131);
    await page.mouse.up();
    const seen = await changes(page);
    expect(seen.at(-1)).toEqual([0, "commit"]);
    expect(seen.at(-2)).toEqual([0, "move"]);
  });

  it("commits the clicked level rounded to 0.1 dB", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountFader(-6));
    await page.mouse.click(x, 117);
    expect(await changes(page)).toEqual([
      [5.2, "move"],
      [5.2, "commit"],
    ]);
  });

  it("returns to the document's value when the commit fails", async () => {
    const page = await openPage();
    await page.evaluate(() => {
      globalThis.__vessikControls.faderCommits.fail = true;
      globalThis.__vessikControls.mountFader(-6);
    });
    const before = await thumbTop(page);
    await page.mouse.click(x, 117);
    await expect.poll(() => thumbTop(page)).toBe(before);
    expect((await changes(page)).at(-1)).toEqual([5.2, "commit"]);
  });
});
