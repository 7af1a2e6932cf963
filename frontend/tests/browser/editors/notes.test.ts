import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

// A page of the built application over the fake shell with the notes roll of a clip holding "a" (beats 1 to
// 3, pitch 64) and "b" (beats 4 to 5, pitch 62) in an 800 × 500 px box at the page's corner.
async function openRoll(): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("notesScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("notesStyle") });
  await page.addStyleTag({ content: "* { animation: none !important; transition: none !important; }" });
  await page.evaluate(() => globalThis.__vessikNotes.mount());
  await page.locator('.notes-note[data-note="b"]').waitFor();
  return page;
}

// Note "a"'s box and the pixels of a beat, read off its two-beat width.
async function layout(page: Page) {
  const box = await page.locator('.notes-note[data-note="a"]').boundingBox();
  if (!box) throw new Error("note a is not laid out");
  return { box, pixelsPerBeat: (box.width + 1) / 2 };
}

const sent = (page: Page) => page.evaluate(() => globalThis.__vessikNotes.sent());
const stored = (page: Page, id: string) =>
  page.evaluate((wanted) => globalThis.__vessikNotes.notes().find((note) => note.id === wanted), id);

describe("notes roll", () => {
  it("paints a note's border and fill in the colours it carries", async () => {
    const page = await openRoll();
    const painted = await page.evaluate(() => {
      const note = document.querySelector<HTMLElement>('.notes-note[data-note="a"]') as HTMLElement;
      // The browser's own reading of a colour text, to compare with what it computed.
      const read = (color: string) => {
        const probe = document.createElement("div");
        probe.style.color = color;
        document.body.append(probe);
        const value = getComputedStyle(probe).color;
        probe.remove();
        return value;
      };
      const texts = [note.style.getPropertyValue("--note-border"), note.style.getPropertyValue("--note-fill")];
      return {
        texts,
        painted: [getComputedStyle(note).borderTopColor, getComputedStyle(note).backgroundColor],
        expected: texts.map(read),
      };
    });
    expect(painted.texts.map((text) => text.startsWith("rgb("))).toEqual([true, true]);
    expect(painted.painted).toEqual(painted.expected);
    expect(painted.painted[0]).not.toBe(painted.painted[1]);
    expect(opened!.problems).toEqual([]);
  });

  it("stands each velocity bar at its note's start, as high as its velocity sets", async () => {
    const page = await openRoll();
    const placed = await page.evaluate(() =>
      ["a", "b"].map((id) => {
        const note = document.querySelector(`.notes-note[data-note="${id}"]`) as HTMLElement;
        const bar = document.querySelector(`.notes-vel-bar[data-note="${id}"]`) as HTMLElement;
        const area = bar.parentElement?.closest(".notes-vel-area") as HTMLElement;
        const [noteBox, barBox, areaBox] = [note, bar, area].map((element) => element.getBoundingClientRect());
        return {
          left: (barBox?.left ?? 0) - (noteBox?.left ?? 0),
          // Layout keeps 1/64 px.
          height: Math.round((barBox?.height ?? 0) * 10) / 10,
          bottom: (areaBox?.bottom ?? 0) - (barBox?.bottom ?? 0),
        };
      }),
    );
    // Velocities 0.5 and 0.8: 58 px a unit above a 3 px base, standing on the lane's floor.
    expect(placed).toEqual([
      { left: 0, height: 32, bottom: 0 },
      { left: 0, height: 49.4, bottom: 0 },
    ]);
    expect(opened!.problems).toEqual([]);
  });
});

describe("notes roll editing", () => {
  it("moves a note dragged by its body and resizes one dragged by either edge", async () => {
    const page = await openRoll();
    const { box, pixelsPerBeat } = await layout(page);
    const rowHeight = box.height + 2;
    const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(middle.x, middle.y);
    await page.mouse.down();
    await page.mouse.move(middle.x + pixelsPerBeat, middle.y - rowHeight, { steps: 4 });
    await page.mouse.move(middle.x + 2 * pixelsPerBeat, middle.y - 2 * rowHeight, { steps: 4 });
    await page.mouse.up();
    await expect.poll(() => stored(page, "a")).toMatchObject({ start_beats: 3, pitch: 66, length_beats: 2 });

    const moved = await layout(page);
    const end = { x: moved.box.x + moved.box.width - 2, y: moved.box.y + moved.box.height / 2 };
    await page.mouse.move(end.x, end.y);
    await page.mouse.down();
    await page.mouse.move(end.x + pixelsPerBeat, end.y, { steps: 4 });
    await page.mouse.up();
    await expect.poll(() => stored(page, "a")).toMatchObject({ start_beats: 3, pitch: 66, length_beats: 3 });

    const resized = await layout(page);
    const start = { x: resized.box.x + 2, y: resized.box.y + resized.box.height / 2 };
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x - pixelsPerBeat, start.y, { steps: 4 });
    await page.mouse.up();
    await expect.poll(() => stored(page, "a")).toMatchObject({ start_beats: 2, pitch: 66, length_beats: 4 });
    expect(await sent(page)).toEqual(["Move Notes", "Resize Notes", "Resize Notes"]);
    expect(opened!.problems).toEqual([]);
  });

  it("shows the resize cursor over either edge of a note and the grab cursor over its middle", async () => {
    const page = await openRoll();
    const { box } = await layout(page);
    const b = await page.locator('.notes-note[data-note="b"]').boundingBox();
    if (!b) throw new Error("note b is not laid out");
    const y = box.y + box.height / 2;
    // The cursor the page shows where the pointer is, after coming over that point as a mouse does.
    const cursorAt = async (x: number, atY: number) => {
      await page.mouse.move(x, atY, { steps: 2 });
      return page.evaluate(
        ([pointX, pointY]) => {
          const hit = document.elementFromPoint(pointX as number, pointY as number);
          return hit ? getComputedStyle(hit).cursor : "none";
        },
        [x, atY],
      );
    };
    const cursors = [];
    for (const [x, atY] of [
      [box.x + 2, y],
      [box.x + box.width / 2, y],
      [box.x + box.width - 2, y],
      [b.x + b.width - 2, b.y + b.height / 2],
      [b.x + b.width / 2, b.y + b.height / 2],
      [box.x + 2, y],
    ] as const) {
      cursors.push(await cursorAt(x, atY));
    }
    expect(cursors).toEqual(["ew-resize", "grab", "ew-resize", "ew-resize", "grab", "ew-resize"]);
    expect(opened!.problems).toEqual([]);
  });

  it("removes a double-clicked note and adds one where the empty grid is double-clicked", async () => {
    const page = await openRoll();
    const { box, pixelsPerBeat } = await layout(page);
    const b = await page.locator('.notes-note[data-note="b"]').boundingBox();
    if (!b) throw new Error("note b is not laid out");
    await page.mouse.dblclick(b.x + b.width / 2, b.y + b.height / 2);
    await expect.poll(() => sent(page)).toEqual(["notes_remove"]);
    // Beat 6.5 on "a"'s row, where no note is: snapped to beat 6, one beat long.
    await page.mouse.dblclick(box.x + 5.5 * pixelsPerBeat, box.y + box.height / 2);
    await expect.poll(() => page.locator(".notes-note").count()).toBe(2);
    await expect.poll(() => sent(page)).toEqual(["notes_remove", "notes_insert"]);
    const added = await page.evaluate(() => globalThis.__vessikNotes.notes().find((note) => note.id !== "a"));
    expect(added).toMatchObject({ start_beats: 6, length_beats: 1, pitch: 64, velocity: 0.8 });
    await expect
      .poll(() => page.locator(".notes-note-selected").evaluate((note) => note.getAttribute("data-note")))
      .toBe(added?.id);
    expect(opened!.problems).toEqual([]);
  });
});
