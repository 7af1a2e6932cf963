import { afterEach, describe, expect, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "./support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

describe("the built page", () => {
  it("loads its script module and style sheet under the shell's policy and renders into the root", async () => {
    // Without the shell the contexts query fails, so the window shows why it could not open.
    opened = await openRecordedPage();
    const { page, problems } = opened;
    const loaded: string[] = [];
    page.on("response", (response) => {
      const type = response.request().resourceType();
      if (response.ok() && (type === "script" || type === "stylesheet")) loaded.push(type);
    });

    await page.goto(pageAddress("/settings"), { waitUntil: "load" });
    await page
      .locator("#root p")
      .waitFor({ timeout: 10_000 })
      .catch((error: Error) => {
        throw new Error(`${error.message}\n${problems.join("\n")}`);
      });

    expect(loaded.sort()).toEqual(["script", "stylesheet"]);
    expect(await page.locator("#root").innerHTML()).toBe(
      "<p>Vessik couldn't open this window: the shell's script interface is missing: the page runs outside Corvane Vessik</p>",
    );
    // The body's inline colour shows before any style sheet; the policy allows inline styles for it.
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgb(28, 27, 26)");
    expect(problems).toEqual([expect.stringMatching(/^console: contexts query failed/)]);
  });
});
