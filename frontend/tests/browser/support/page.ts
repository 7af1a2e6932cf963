// A page in the run's shared Chromium that records what went wrong while it loaded: script errors, console
// errors, refused requests, failed responses and policy violations.
//
// A test file's tests take turns on one page: a new browser context starts a renderer process, which costs
// several times what loading the page does, and on two cores the set's time was mostly those starts. Between
// tests the page is emptied (about:blank) and what a test added to it goes: its init scripts, routes and
// listeners, a held button or modifier, a changed viewport. A page whose emptying fails is closed with its
// context, and the next test gets a new one.
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { inject } from "vitest";
import type { FakeBackendOptions } from "../../support/fake_backend";

export interface RecordedPage {
  page: Page;
  problems: string[];
  close(): Promise<void>;
}

interface PooledPage {
  context: BrowserContext;
  page: Page;
  // What the test using the page added, undone when it closes.
  undo: (() => Promise<unknown>)[];
}

// A new context's viewport, to which a test's change goes back.
const defaultViewport = { width: 1280, height: 720 };
// What the page's events reach: the recorder's and the tests' own listeners.
const recordedEvents = ["pageerror", "console", "requestfailed", "response", "request", "dialog"] as const;
const modifiers = ["Shift", "Control", "Alt", "Meta"] as const;

let shared: Browser | undefined;
const idle: PooledPage[] = [];

async function connectedBrowser(): Promise<Browser> {
  shared ??= await chromium.connect(inject("browserEndpoint"));
  return shared;
}

async function newPooledPage(): Promise<PooledPage> {
  const browser = await connectedBrowser();
  const context = await browser.newContext({ viewport: defaultViewport });
  const page = await context.newPage();
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (event) => {
      console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  const pooled: PooledPage = { context, page, undo: [] };
  // Init scripts stay on a page across navigations; the ones a test adds are its own.
  const addInitScript = page.addInitScript.bind(page);
  page.addInitScript = (async (...args: Parameters<Page["addInitScript"]>) => {
    const added = await addInitScript(...args);
    pooled.undo.push(() => added.dispose());
    return added;
  }) as Page["addInitScript"];
  return pooled;
}

// Empties the page for the next test, or closes it when that fails.
async function release(pooled: PooledPage): Promise<void> {
  const { page } = pooled;
  try {
    for (const event of recordedEvents) page.removeAllListeners(event);
    await page.unrouteAll({ behavior: "ignoreErrors" });
    await page.goto("about:blank");
    for (const undo of pooled.undo.splice(0)) await undo();
    await page.mouse.up();
    for (const key of modifiers) await page.keyboard.up(key);
    // Off the page, as a new page's pointer is, so that nothing is hovered when the next one loads.
    await page.mouse.move(-1, -1);
    const size = page.viewportSize();
    if (size?.width !== defaultViewport.width || size.height !== defaultViewport.height) {
      await page.setViewportSize(defaultViewport);
    }
    idle.push(pooled);
  } catch {
    await pooled.context.close().catch(() => undefined);
  }
}

// With `fake`, the page gets the fake shell and back end and the client probe of page_script.ts before any of
// its own scripts runs.
export async function openRecordedPage(fake?: FakeBackendOptions): Promise<RecordedPage> {
  const pooled = idle.pop() ?? (await newPooledPage());
  const { page } = pooled;
  const problems: string[] = [];
  if (fake) {
    await page.addInitScript({
      content: `globalThis.__vessikFakeOptions = ${JSON.stringify(fake)};\n${inject("pageScript")}`,
    });
  }
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    // Chromium asks for "/favicon.ico" on its own; the page links no icon, and the shell answers 404 too.
    if (message.type() === "error" && !message.location().url.endsWith("/favicon.ico")) {
      problems.push(`console: ${message.text()} (${message.location().url})`);
    }
  });
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`);
  });
  let closed = false;
  return {
    page,
    problems,
    close: async () => {
      if (closed) return;
      closed = true;
      await release(pooled);
    },
  };
}

export function pageAddress(path: string): string {
  return `${inject("pageOrigin")}${path}`;
}
