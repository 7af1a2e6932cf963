import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { ProjectWindowParts } from "../../support/project_window_answers";
import { clipState, documentView } from "../../support/document_builder";
import type { RecordedPage } from "../support/page";
import { engineCommands, openProjectPage } from "./project_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

async function open(parts: ProjectWindowParts = {}): Promise<Page> {
  opened = await openProjectPage(parts);
  return opened.page;
}

const fakeState = (page: Page) =>
  page.evaluate(() => ({
    dialogs: globalThis.__vessikFake.dialogs.map((dialog) => dialog.op),
    destroyed: globalThis.__vessikFake.destroyedWindows.length,
  }));

// Lets the page run every task it has queued, a few frames' worth.
const settle = (page: Page) =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)))),
  );

describe("closing the window", () => {
  it("closes a clean project without asking", async () => {
    const page = await open();
    await page.evaluate(() => globalThis.__vessikFake.requestClose());
    await expect.poll(() => fakeState(page)).toEqual({ dialogs: [], destroyed: 1 });
    expect(opened?.problems).toEqual([]);
  });

  it("asks about unsaved changes with the project's name", async () => {
    const page = await open({ dirty: true });
    await page.evaluate(() => globalThis.__vessikFake.requestClose());
    await expect.poll(() => fakeState(page)).toEqual({ dialogs: ["dialog.message"], destroyed: 0 });
    expect(await page.evaluate(() => globalThis.__vessikFake.dialogs[0]?.args)).toEqual({
      message: 'Do you want to save the changes you made to "Song"? Your changes will be lost if you don\'t save them.',
      title: "Unsaved Changes",
      kind: "warning",
      buttons: "save_dont_save_cancel",
    });
  });

  // "Save" on a project that was never saved asks for a path; cancelling that keeps the window.
  it.each([
    ["Don't Save destroys the window", ["dont_save"], ["dialog.message"], 1],
    ["Cancel keeps it", ["cancel"], ["dialog.message"], 0],
    ["Save with a cancelled save dialog keeps it", ["save", null], ["dialog.message", "dialog.save"], 0],
  ])("%s", async (_, answers, dialogs, destroyed) => {
    const page = await open({ dirty: true });
    await page.evaluate((given) => {
      for (const answer of given) globalThis.__vessikFake.answerDialog(answer);
      globalThis.__vessikFake.requestClose();
    }, answers);
    await expect.poll(() => fakeState(page)).toEqual({ dialogs, destroyed });
    await settle(page);
    expect(await fakeState(page)).toEqual({ dialogs, destroyed });
    expect(await page.locator(".project").count()).toBe(1);
    expect(opened?.problems).toEqual([]);
  });

  it("still asks when it can't learn whether there are unsaved changes, naming the document", async () => {
    const page = await open();
    await page.evaluate(() => {
      const { refused } = globalThis.__vessikProbe;
      globalThis.__vessikFake.onQuery("project.is_dirty", refused({ type: "unknown_project", message: "gone" }));
      globalThis.__vessikFake.onQuery("project.display_name", refused({ type: "unknown_project", message: "gone" }));
      globalThis.__vessikFake.requestClose();
    });
    await expect.poll(() => fakeState(page)).toEqual({ dialogs: ["dialog.message"], destroyed: 0 });
    expect(await page.evaluate(() => globalThis.__vessikFake.dialogs[0]?.args["message"])).toMatch(/to "Song"\?/);
    expect(opened?.problems).toEqual([
      expect.stringMatching(/^console: Could not learn whether the project has unsaved changes/),
      expect.stringMatching(/^console: Could not learn the project's display name/),
    ]);
  });
});

describe("the Space key", () => {
  const song = documentView({ clips: { a: clipState({ clip: { name: "Kick" } }) } });
  const diagnostic = {
    severity: "warning" as const,
    location: { type: "clip", clip: "a" },
    kind: { type: "missing_asset", clip: "a", asset: "x" },
  };

  async function withVoice(active = true): Promise<Page> {
    const page = await open({ document: song, active });
    await page.evaluate(() =>
      globalThis.__vessikFake.emit("audio_engine_changed", { type: "voice_started", id: 7, clip: "a", preview: false }),
    );
    return page;
  }

  // Selects clip "a" through the problems panel, the one way in while the other columns are empty.
  async function withSelectedClip(active = true): Promise<Page> {
    const page = await open({ document: song, diagnostics: [diagnostic], active });
    await page.getByRole("button", { name: "Show problems panel" }).click();
    await page.locator(".problems-item").click();
    // Off the item, onto plain text: the clip's editor below holds controls that keep Space to themselves.
    await page.locator(".clip-header-name").click();
    return page;
  }

  it("stops the playing voices, once however long it is held", async () => {
    const page = await withVoice();
    await page.locator(".panel-layout-clip").click();
    for (let press = 0; press < 4; press++) await page.keyboard.down(" ");
    await page.keyboard.up(" ");
    await expect.poll(() => engineCommands(page)).toEqual(["kill_voice 7"]);
    await settle(page);
    expect(await engineCommands(page)).toEqual(["kill_voice 7"]);
  });

  it("plays the selected clip, once however long it is held", async () => {
    const page = await withSelectedClip();
    for (let press = 0; press < 3; press++) await page.keyboard.down(" ");
    await page.keyboard.up(" ");
    await expect.poll(() => engineCommands(page)).toEqual(["trigger_clip a"]);
    await settle(page);
    expect(await engineCommands(page)).toEqual(["trigger_clip a"]);
  });

  // Each focus target is made in the page, focused, and Space pressed on it.
  it.each([
    ["a text field", "input"],
    ["a button", "button"],
    ["a tab", "tab"],
  ])("leaves Space to %s", async (_, kind) => {
    const page = await withVoice();
    await page.evaluate((made) => {
      const element = document.createElement(made === "tab" ? "div" : made);
      if (made === "tab") element.setAttribute("role", "tab");
      element.tabIndex = 0;
      element.id = "focused";
      document.querySelector(".panel-layout-clip")?.append(element);
      element.focus();
    }, kind);
    await page.keyboard.press(" ");
    await settle(page);
    expect(await engineCommands(page)).toEqual([]);
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("focused");
  });

  it.each([
    ["playing voices", withVoice],
    ["a selected clip", withSelectedClip],
  ])("does nothing with %s while the engine runs another project", async (_, setUp) => {
    const page = await setUp(false);
    await page.keyboard.press(" ");
    await settle(page);
    expect(await engineCommands(page)).toEqual([]);
  });
});
