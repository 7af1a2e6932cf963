import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// The real-browser set: one headless Chromium for the whole run (Debian's, never a downloaded one), driven
// through playwright-core, against the built page served on the loopback host (tests/browser/support).
export default defineConfig({
  test: {
    name: "browser",
    environment: "node",
    include: ["tests/browser/**/*.test.ts"],
    globalSetup: ["tests/browser/support/global_setup.ts"],
    // A file's tests mostly wait for the browser, which does the work: one more file at a time than there are
    // cores keeps them busy.
    maxWorkers: availableParallelism() + 1,
    testTimeout: 30_000,
    hookTimeout: 120_000,
  },
});
