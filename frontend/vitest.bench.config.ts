import { defineConfig } from "vitest/config";
import solid from "vite-plugin-solid";

// Benchmarks run in jsdom with Solid's client build: its server build, which node would otherwise resolve,
// has stores that do not react, so it would measure too little.
export default defineConfig({
  plugins: [solid()],
  resolve: { conditions: ["browser"] },
  test: {
    environment: "jsdom",
    server: { deps: { inline: [/[\\/]node_modules[\\/]solid-js[\\/]/] } },
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});
