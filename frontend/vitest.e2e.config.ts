import { defineConfig } from "vitest/config";

// The WebKit set: the real program driven by WebKitWebDriver under the window tests' X server. Each file
// launches the program once; files run one after another, since the cases look at the display's focus. A case
// may open several windows under a loaded machine; each of its waits has a limit of its own.
export default defineConfig({
  test: {
    name: "e2e",
    environment: "node",
    include: ["tests/e2e/**/*.test.ts"],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
