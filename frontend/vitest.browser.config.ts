import { defineConfig } from "vitest/config";

// The real-browser set: one headless Chromium for the whole run (Debian's, never a downloaded one), driven
// through playwright-core, against the built page served on the loopback host (tests/browser/support).
export default defineConfig({
  test: {
    name: "browser",
    environment: "node",
    include: ["tests/browser/**/*.test.ts"],
    globalSetup: ["tests/browser/support/global_setup.ts"],
    testTimeout: 30_000,
    hookTimeout: 120_000,
  },
});
