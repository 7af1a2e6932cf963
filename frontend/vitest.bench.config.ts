import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import solid from "vite-plugin-solid";

// Benchmarks run in jsdom with Solid's client build: its server build, which node would otherwise resolve,
// has stores that do not react, so it would measure too little. Nor its development build, which Vite picks
// outside a production build: the windows ship the plain client build, while the development one registers
// every signal and memo with its debugging hooks.
const clientBuild = (entry: string) => fileURLToPath(new URL(`./node_modules/solid-js/${entry}`, import.meta.url));

export default defineConfig({
  plugins: [solid({ dev: false, hot: false })],
  resolve: {
    conditions: ["browser"],
    alias: [
      { find: /^solid-js$/, replacement: clientBuild("dist/solid.js") },
      { find: /^solid-js\/store$/, replacement: clientBuild("store/dist/store.js") },
      { find: /^solid-js\/web$/, replacement: clientBuild("web/dist/web.js") },
    ],
  },
  test: {
    environment: "jsdom",
    server: { deps: { inline: [/[\\/]node_modules[\\/]solid-js[\\/]/] } },
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});
