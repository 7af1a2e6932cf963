import type { Request, Route } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { fakeProjectId } from "../support/fake_backend";
import { openRecordedPage, pageAddress, type RecordedPage } from "./support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

const pageModule = /\/assets\/(settings|acknowledgements)_page-[\w-]+\.(js|css)$/;
const settingsStyle = /\/assets\/settings_page-[\w-]+\.css$/;

// A project window with the fake shell, and every page-module file it asks for.
async function openProjectWindow(): Promise<RecordedPage & { moduleRequests: string[] }> {
  opened = await openRecordedPage({});
  const moduleRequests: string[] = [];
  opened.page.on("request", (request: Request) => {
    if (pageModule.test(request.url())) moduleRequests.push(new URL(request.url()).pathname);
  });
  await opened.page.goto(pageAddress(`/project/${fakeProjectId}`), { waitUntil: "load" });
  return { ...opened, moduleRequests };
}

function menuTexts(recorded: RecordedPage): Promise<string[] | undefined> {
  return recorded.page.evaluate(() => globalThis.__vessikFake.menu?.map((menu) => menu.text));
}

// The client-side move the router follows, as a link inside the window would make it.
async function navigate(recorded: RecordedPage, path: string): Promise<void> {
  await recorded.page.evaluate((to) => {
    history.pushState(null, "", to);
    dispatchEvent(new PopStateEvent("popstate"));
  }, path);
}

describe("the window's start", () => {
  it("mounts the application once the contexts are answered, and fetches no page module", async () => {
    const recorded = await openProjectWindow();
    await recorded.page.locator("#root > div.app").waitFor();
    // The focused window's upkeep builds the native menu for a project window.
    await expect.poll(() => menuTexts(recorded)).toEqual(["File", "Edit", "View", "Help"]);
    const operations = await recorded.page.evaluate(() =>
      globalThis.__vessikFake.requests.map((sent) => `${sent.command} ${sent.kind}`),
    );
    expect(operations[0]).toBe("query contexts");
    expect(recorded.moduleRequests).toEqual([]);
    expect(recorded.problems).toEqual([]);
  });

  it("shows only why the window could not open when the contexts query is refused", async () => {
    opened = await openRecordedPage({});
    const { page, problems } = opened;
    await page.addInitScript(() => {
      const { refused } = globalThis.__vessikProbe;
      globalThis.__vessikFake.onQuery("contexts", refused({ message: "The project store is not ready" }));
    });
    await page.goto(pageAddress(`/project/${fakeProjectId}`), { waitUntil: "load" });
    await page.locator("#root p").waitFor();

    expect(await page.locator("#root").innerHTML()).toBe(
      "<p>Vessik couldn't open this window: The project store is not ready</p>",
    );
    expect(await page.evaluate(() => globalThis.__vessikFake.requests.map((sent) => sent.kind))).toEqual(["contexts"]);
    expect(problems).toEqual([expect.stringMatching(/^console: contexts query failed/)]);
  });

  it("writes feedback to the address the build names", async () => {
    const recorded = await openProjectWindow();
    await expect.poll(() => menuTexts(recorded)).toEqual(["File", "Edit", "View", "Help"]);
    await recorded.page.evaluate(() => {
      const fake = globalThis.__vessikFake;
      const help = fake.menu?.find((menu) => menu.text === "Help");
      const item = help?.items.find((entry) => entry.type === "item" && entry.text === "Send Feedback...");
      if (item?.type !== "item") throw new Error("the Help menu has no Send Feedback...");
      fake.activateMenuItem(item.id);
    });
    await expect
      .poll(() => recorded.page.evaluate(() => globalThis.__vessikFake.openedAddresses))
      .toEqual([`mailto:${inject("feedbackAddress")}?subject=Corvane%20Feedback`]);
    expect(recorded.problems).toEqual([]);
  });
});

describe("a page module", () => {
  it("is fetched when its address is first shown, and renders only once its style sheet has loaded", async () => {
    const recorded = await openProjectWindow();
    const { page, problems } = recorded;
    await page.locator("#root > div.app").waitFor();
    let heldStyle: Route | undefined;
    await page.route(settingsStyle, (route) => void (heldStyle = route));
    // How the page overflows when it first appears: the module's sheet makes it scroll.
    await page.evaluate(() => {
      new MutationObserver((_records, observer) => {
        const shown = document.querySelector(".settings-window");
        if (!shown) return;
        document.body.dataset["firstOverflow"] = getComputedStyle(shown).overflowY;
        observer.disconnect();
      }).observe(document.body, { childList: true, subtree: true });
    });
    expect(recorded.moduleRequests).toEqual([]);

    const script = page.waitForResponse((response) => /settings_page-[\w-]+\.js$/.test(response.url()));
    await navigate(recorded, "/settings");
    await script;
    await expect.poll(() => heldStyle !== undefined).toBe(true);
    // The module is in; a frame later the page still waits for its style sheet.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
    expect(await page.locator(".settings-window").count()).toBe(0);

    await heldStyle?.continue();
    await page.locator(".settings-window").waitFor();
    expect(await page.evaluate(() => document.body.dataset["firstOverflow"])).toBe("auto");
    expect(recorded.moduleRequests.map((path) => path.replace(/-[\w-]+\./, "."))).toEqual([
      "/assets/settings_page.js",
      "/assets/settings_page.css",
    ]);
    expect(problems).toEqual([]);
  });

  it("does not render when its style sheet cannot be loaded, and says which sheet", async () => {
    const recorded = await openProjectWindow();
    const { page, problems } = recorded;
    await page.locator("#root > div.app").waitFor();
    await page.route(settingsStyle, (route) => route.abort());
    await navigate(recorded, "/settings");

    const refusal = /^page error: Unable to preload CSS for \/assets\/settings_page-[\w-]+\.css$/;
    await expect.poll(() => problems.filter((problem) => refusal.test(problem))).toHaveLength(1);
    expect(await page.locator(".settings-window").count()).toBe(0);
    expect(await page.locator("#root > div.app").count()).toBe(1);
  });
});
