import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { clipState, documentView } from "../../support/document_builder";
import { fakeProjectId } from "../../support/fake_backend";
import type { RecordedPage } from "../support/page";
import { engineCommands, openProjectPage } from "./project_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  expect(opened?.problems ?? []).toEqual([]);
  await opened?.close();
  opened = undefined;
});

const song = documentView({ clips: { bass: clipState({ clip: { name: "Bass" } }) } });

const selectedRows = (page: Page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".tree-row.selected .tree-row-label")].map((label) => label.textContent),
  );

describe("the explorer in a project window", () => {
  it("creates a clip from the add menu and selects its row once the document holds it", async () => {
    opened = await openProjectPage({ document: song });
    const { page } = opened;
    // The back end adds the clip at the end of the top level and says so in "document_changed".
    await page.evaluate(
      ([project, made]) => {
        const fake = globalThis.__vessikFake;
        fake.onMutation("project.document_insert_new_clip", (request) => {
          const { id } = (request as { mutation: { id: string } }).mutation;
          const top_level = [{ type: "clip", id: "bass" }, { type: "clip", id }];
          fake.emit("document_changed", {
            project,
            revision: 2,
            update: { tree: { folders: {}, top_level }, clips: { [id]: made } },
          });
          return { status: "ok", data: { changed: true, revision: 2 } };
        });
      },
      [fakeProjectId, clipState({ clip: { kind: "timeline" } })] as const,
    );
    await page.locator(".tree-row").first().waitFor();
    expect(await selectedRows(page)).toEqual(["Bass"]);
    await page.getByRole("button", { name: "Add clip or folder" }).click();
    // A submenu opens as the pointer comes onto its trigger.
    await page.getByRole("menuitem", { name: /^New/ }).hover();
    await page.getByRole("menuitem", { name: /^Timeline/ }).click();
    await page.locator(".tree-row.selected", { hasText: "Timeline" }).waitFor();
    expect(await selectedRows(page)).toEqual(["Timeline"]);
  });

  it("shows play buttons only while the project's audio engine is active", async () => {
    opened = await openProjectPage({ document: song, active: false });
    const { page } = opened;
    await page.locator(".tree-row").first().waitFor();
    const buttons = () => page.locator(".clip-play-button").count();
    const engine = (project: string | null) =>
      page.evaluate(
        (active) =>
          globalThis.__vessikFake.emit("audio_engine_changed", {
            type: "active_project_changed",
            project: active,
            sample_rate: 48000,
            error: null,
          }),
        project,
      );
    const counts = [await buttons()];
    await engine(fakeProjectId);
    await page.locator(".clip-play-button").waitFor();
    counts.push(await buttons());
    await page.getByRole("button", { name: "Play" }).click();
    await engine(null);
    await page.locator(".clip-play-button").waitFor({ state: "detached" });
    counts.push(await buttons());
    expect(counts).toEqual([0, 1, 0]);
    expect(await engineCommands(page)).toEqual(["trigger_clip bass"]);
  });
});
