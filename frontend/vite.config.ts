import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import solid from "vite-plugin-solid";
import { acknowledgements } from "./tools/acknowledgements_plugin";

// The shell embeds the build output (see bridge/tools/embed_assets.mjs); development builds of the shell
// load their pages from the dev server instead, on the loopback host only.
export default defineConfig({
  plugins: [solid(), acknowledgements()],
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  // The acknowledgements page's module is mostly licence texts (about 700 kB), fetched only by its window.
  build: { outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 1024 },
  test: {
    // CTest runs these beside the sanitized C++ tests on every core; a test that waits on a few rendered
    // frames can take several seconds there, so the limit only catches a hang.
    testTimeout: 30_000,
    // One worker a core: the main process only hands files out and gathers results, so vitest's default of
    // one core fewer leaves a core idle (on two cores, half the machine).
    maxWorkers: availableParallelism(),
    // A worker runs its files one after another in one environment: a new worker process and jsdom window
    // for every file took over half the run on two cores. The setup file gives each file modules of its own
    // and leaves the document as it found it.
    isolate: false,
    setupFiles: ["tests/support/unit_file_setup.ts"],
    projects: [
      {
        extends: true,
        test: { name: "node", environment: "node", include: ["tests/unit/**/*.test.ts"] },
      },
      {
        extends: true,
        test: { name: "dom", environment: "jsdom", include: ["tests/unit/**/*.test.tsx"] },
      },
    ],
  },
});
