// A project window of the built application over the fake back end, answered as `projectWindowAnswers`
// describes, with animations and transitions off so that a column measured right after a change is final.
import type { Page } from "playwright-core";
import { fakeProjectId } from "../../support/fake_backend";
import { projectWindowAnswers, type ProjectWindowParts } from "../../support/project_window_answers";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

export async function openProjectPage(
  parts: ProjectWindowParts = {},
  viewport = { width: 1600, height: 900 },
): Promise<RecordedPage> {
  const recorded = await openRecordedPage({});
  const { page } = recorded;
  await page.setViewportSize(viewport);
  await page.addInitScript({
    content: `{
      const fake = globalThis.__vessikFake;
      for (const [kind, reply] of Object.entries(${JSON.stringify(projectWindowAnswers(parts))})) {
        fake.onQuery(kind, reply);
      }
      for (const kind of ["audio_engine.kill_voice", "audio_engine.trigger_clip"]) {
        fake.onCommand(kind, { status: "ok", data: null });
      }
    }`,
  });
  await page.goto(pageAddress(`/project/${fakeProjectId}`), { waitUntil: "load" });
  await page.addStyleTag({ content: "* { animation: none !important; transition: none !important; }" });
  await page
    .locator(".panel-layout")
    .waitFor({ timeout: 10_000 })
    .catch((error: Error) => {
      throw new Error(`${error.message}\n${recorded.problems.join("\n")}`);
    });
  return recorded;
}

// The engine commands the page sent, as "kill_voice 3" or "trigger_clip a".
export function engineCommands(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    globalThis.__vessikFake.requests
      .filter((sent) => sent.command === "command")
      .map((sent) => {
        const command = (sent.request as { command: { action: string; voice?: number; clip?: string } }).command;
        return `${command.action} ${command.voice ?? command.clip}`;
      }),
  );
}
