import { afterEach, describe, expect, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "./support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

describe("the built page", () => {
  it("loads its script module and style sheet under the shell's policy and renders into the root", async () => {
    opened = await openRecordedPage();
    const { page, problems } = opened;
    const loaded: string[] = [];
    page.on("response", (response) => {
      const type = response.request().resourceType();
      if (response.ok() && (type === "script" || type === "stylesheet")) loaded.push(type);
    });

    await page.goto(pageAddress("/"), { waitUntil: "load" });
    await page
      .locator("#root .app-title")
      .waitFor({ timeout: 10_000 })
      .catch((error: Error) => {
        throw new Error(`${error.message}\n${problems.join("\n")}`);
      });

    expect(loaded.sort()).toEqual(["script", "stylesheet"]);
    expect(await page.locator("#root .app-title").textContent()).toBe("Corvane Vessik");
    // A rule of the bundled style sheet, not a browser default, lays out the root view.
    expect(await page.locator("#root .app").evaluate((element) => getComputedStyle(element).display)).toBe(
      "flex",
    );
    // The body's inline colour shows before any style sheet; the policy allows inline styles for it.
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgb(28, 27, 26)");
    expect(problems).toEqual([]);
  });
});
