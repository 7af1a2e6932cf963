import { defineConfig } from "vitest/config";

// The window's timing harness (npm run bench:window; scripts/bench runs it under the window tests' X server
// and sound server): the real program driven as the WebKit set drives it, reporting figures rather than
// checking them. Never part of a test run.
export default defineConfig({
  test: {
    name: "window-bench",
    environment: "node",
    include: ["bench/window/**/*.run.ts"],
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
