import { afterEach, describe, expect, it } from "vitest";
import { channel, clipState, documentView } from "../../support/document_builder";
import type { RecordedPage } from "../support/page";
import { openProjectPage } from "./project_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

const notesClip = (name: string) =>
  clipState({
    clip: { name, kind: "notes" },
    core: {
      kind: "notes",
      notes: [{ id: "n1", start_beats: 0, length_beats: 1, pitch: 60, velocity: 0.8 }],
      body_length: 8,
    },
    mixer: { channels: ["main"], outputs: ["main"] },
    channels: { main: channel("Main") },
  });

describe("the clip column", () => {
  it("shows the notes clip selected in the explorer, and its mixer by Ctrl+Tab and back", async () => {
    const clips = { kick: notesClip("Kick"), riff: notesClip("Riff") };
    opened = await openProjectPage({ document: documentView({ clips }) });
    const { page } = opened;
    const column = page.locator(".panel-layout-clip .panel.clip");
    await page.locator(".tree-row", { hasText: "Riff" }).click();
    await expect.poll(() => column.locator(".panel-header .clip-header-name").textContent()).toBe("Riff");
    expect(await column.getByRole("tab").allTextContents()).toEqual(["Editor", "Mixer"]);
    await column.locator(".core-editor .notes .notes-note").first().waitFor({ timeout: 10_000 });

    // The roll fills the column's body and no more: the explorer beside it stays clickable.
    const body = await column.locator(":scope > .panel-body").boundingBox();
    const roll = await column.locator(".notes").boundingBox();
    expect(roll).toEqual(body);
    const header = await column.locator(".panel-header").boundingBox();
    const name = await column.locator(".clip-header-name").boundingBox();
    expect(name!.y).toBeGreaterThanOrEqual(header!.y);
    expect(name!.y + name!.height).toBeLessThanOrEqual(header!.y + header!.height);

    await page.keyboard.press("Control+Tab");
    await column.locator(".mixer .channel-strip").first().waitFor({ timeout: 10_000 });
    expect(await column.getByRole("tab", { name: "Mixer" }).getAttribute("aria-selected")).toBe("true");
    expect(await column.locator(".core-editor").count()).toBe(0);

    await page.keyboard.press("Control+Tab");
    await column.locator(".core-editor .notes").waitFor({ timeout: 10_000 });
    expect(await column.getByRole("tab", { name: "Editor" }).getAttribute("aria-selected")).toBe("true");
    expect(await column.locator(".clip-header-name").textContent()).toBe("Riff");
    expect(opened.problems).toEqual([]);
  });
});
