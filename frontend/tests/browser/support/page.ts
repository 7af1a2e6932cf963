// A page in the run's shared Chromium that records what went wrong while it loaded: script errors, console
// errors, refused requests, failed responses and policy violations.
import { chromium, type Browser, type Page } from "playwright-core";
import { inject } from "vitest";
import type { FakeBackendOptions } from "../../support/fake_backend";

export interface RecordedPage {
  page: Page;
  problems: string[];
  close(): Promise<void>;
}

let shared: Browser | undefined;

async function connectedBrowser(): Promise<Browser> {
  shared ??= await chromium.connect(inject("browserEndpoint"));
  return shared;
}

// With `fake`, the page gets the fake shell and back end and the client probe of page_script.ts before any of
// its own scripts runs.
export async function openRecordedPage(fake?: FakeBackendOptions): Promise<RecordedPage> {
  const browser = await connectedBrowser();
  const context = await browser.newContext();
  const page = await context.newPage();
  const problems: string[] = [];
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (event) => {
      console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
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
  return { page, problems, close: () => context.close() };
}

export function pageAddress(path: string): string {
  return `${inject("pageOrigin")}${path}`;
}
