// Starts what every browser test shares: the built page on a server bound to 127.0.0.1 under the shell's
// policy, and one headless Chromium that each test file connects to. The page is the build the program
// embeds when VESSIK_FRONTEND_DIST names it (as CTest does, with the feedback address it was built with in
// VESSIK_FEEDBACK_ADDRESS), otherwise a fresh build in a temporary folder with a feedback address of its own.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserServer } from "playwright-core";
import { build, type Plugin, preview, type PreviewServer, type Rollup } from "vite";
import solid from "vite-plugin-solid";
import type { TestProject } from "vitest/node";
import { shellContentSecurityPolicy } from "./shell_policy";

declare module "vitest" {
  export interface ProvidedContext {
    browserEndpoint: string;
    pageOrigin: string;
    pageScript: string;
    feedbackAddress: string;
    controlsScript: string;
    controlsStyle: string;
    treeScript: string;
    treeStyle: string;
    editorsScript: string;
    editorsStyle: string;
    audioEditorScript: string;
    audioEditorStyle: string;
    toolbarScript: string;
    toolbarStyle: string;
    thumbsScript: string;
    thumbsStyle: string;
    modulationScript: string;
    modulationStyle: string;
    timelineEditorScript: string;
    timelineEditorStyle: string;
    rackScript: string;
    rackStyle: string;
    containersScript: string;
    containersStyle: string;
    notesScript: string;
    notesStyle: string;
  }
}

const chromiumPath = process.env["VESSIK_CHROMIUM"] ?? "/usr/bin/chromium";

// A support script and what it imports, as one classic script for `addInitScript`, with the style sheets it
// imports as one text.
async function bundleScript(entry: string, plugins: Plugin[] = []): Promise<{ code: string; style: string }> {
  const output = await build({
    configFile: false,
    logLevel: "warn",
    plugins,
    build: {
      write: false,
      minify: false,
      lib: {
        entry: fileURLToPath(new URL(entry, import.meta.url)),
        formats: ["iife"],
        name: "vessikSupportScript",
      },
    },
  });
  const files = (Array.isArray(output) ? output[0] : (output as Rollup.RollupOutput))?.output ?? [];
  const chunk = files[0];
  if (!chunk || chunk.type !== "chunk") throw new Error(`${entry} was not bundled`);
  const style = files
    .filter((file) => file.type === "asset" && file.fileName.endsWith(".css"))
    .map((file) => (file.type === "asset" ? String(file.source) : ""))
    .join("\n");
  return { code: chunk.code, style };
}

// Each test harness, named as its script and style are provided: `${name}Script` and `${name}Style`.
const harnessEntries = [
  ["controls", "../controls/harness.tsx"],
  ["tree", "../tree/harness.tsx"],
  ["editors", "../editors/harness.tsx"],
  ["audioEditor", "../editors/audio_harness.tsx"],
  ["toolbar", "../toolbar/harness.tsx"],
  ["thumbs", "../editors/thumbs_harness.tsx"],
  ["modulation", "../project/modulation_harness.tsx"],
  ["timelineEditor", "../editors/timeline_harness.tsx"],
  ["rack", "../mixer/rack_harness.tsx"],
  ["containers", "../editors/containers_harness.tsx"],
  ["notes", "../editors/notes_harness.tsx"],
] as const;

export default async function setup(project: TestProject) {
  let builtDist: string | undefined;
  let dist = process.env["VESSIK_FRONTEND_DIST"];
  let feedbackAddress = process.env["VESSIK_FEEDBACK_ADDRESS"] ?? "";
  if (!dist) {
    builtDist = await mkdtemp(join(tmpdir(), "vessik-dist-"));
    // As the CMake build hands its setting over: through the environment Vite reads.
    feedbackAddress = "feedback@vessik.invalid";
    const before = process.env["VITE_FEEDBACK_ADDRESS"];
    process.env["VITE_FEEDBACK_ADDRESS"] = feedbackAddress;
    try {
      await build({ logLevel: "warn", build: { outDir: builtDist, emptyOutDir: true } });
    } finally {
      if (before === undefined) delete process.env["VITE_FEEDBACK_ADDRESS"];
      else process.env["VITE_FEEDBACK_ADDRESS"] = before;
    }
    dist = builtDist;
  }

  let server: PreviewServer | undefined;
  let browser: BrowserServer | undefined;
  try {
    server = await preview({
      logLevel: "warn",
      build: { outDir: dist },
      preview: {
        host: "127.0.0.1",
        port: 0,
        strictPort: false,
        open: false,
        headers: { "Content-Security-Policy": shellContentSecurityPolicy },
      },
    });
    const origin = server.resolvedUrls?.local[0];
    if (!origin) {
      throw new Error("the page server has no local address");
    }
    // The sandbox needs privileges that CI containers lack; the pages are our own build.
    browser = await chromium.launchServer({ executablePath: chromiumPath, headless: true, args: ["--no-sandbox"] });
    project.provide("browserEndpoint", browser.wsEndpoint());
    project.provide("pageOrigin", origin.replace(/\/$/, ""));
    project.provide("feedbackAddress", feedbackAddress);
    // Bundled side by side: each build waits on files and workers as much as it computes.
    const [page, ...harnesses] = await Promise.all([
      bundleScript("./page_script.ts"),
      ...harnessEntries.map(([, entry]) => bundleScript(entry, [solid()])),
    ]);
    project.provide("pageScript", page!.code);
    harnessEntries.forEach(([name], index) => {
      project.provide(`${name}Script`, harnesses[index]!.code);
      project.provide(`${name}Style`, harnesses[index]!.style);
    });
  } catch (error) {
    await browser?.close();
    await server?.close();
    if (builtDist) await rm(builtDist, { recursive: true, force: true });
    throw error;
  }

  return async () => {
    await browser?.close();
    await server?.close();
    if (builtDist) await rm(builtDist, { recursive: true, force: true });
  };
}
