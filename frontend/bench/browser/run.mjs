// The clip tree's timing harness in Chromium (npm run bench:browser; scripts/bench runs it): bundles
// clip_tree_page.tsx, loads it into a blank page of Debian's Chromium, and times the clip tree against its
// plain baseline in alternating rounds, reporting the median of each and their ratios against the targets
// (mount within 3×, scrolling within 1.5×). A timing harness, not a test: it reports and does not fail.
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";
import solid from "vite-plugin-solid";

const rounds = 9;
const targets = { mountMs: 3, scrollMs: 1.5 };

async function bundle() {
  const output = await build({
    configFile: false,
    logLevel: "warn",
    plugins: [solid()],
    build: {
      write: false,
      minify: true,
      lib: {
        entry: fileURLToPath(new URL("./clip_tree_page.tsx", import.meta.url)),
        formats: ["iife"],
        name: "vessikClipTreeBench",
      },
    },
  });
  const files = (Array.isArray(output) ? output[0] : output).output;
  const code = files.find((file) => file.type === "chunk")?.code;
  if (!code) throw new Error("the harness page was not bundled");
  const style = files
    .filter((file) => file.type === "asset" && file.fileName.endsWith(".css"))
    .map((file) => String(file.source))
    .join("\n");
  return { code, style };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const { code, style } = await bundle();
const browser = await chromium.launch({
  executablePath: process.env.VESSIK_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  await page.setContent(`<!doctype html><html><head><style>${style}</style></head><body></body></html>`);
  await page.addScriptTag({ content: code });
  const samples = { clipTree: [], plainRows: [] };
  // One unmeasured round of each warms the page's code up.
  for (let round = -1; round < rounds; round++) {
    const order = round % 2 === 0 ? ["clipTree", "plainRows"] : ["plainRows", "clipTree"];
    for (const name of order) {
      const timing = await page.evaluate((which) => globalThis.__vessikBench[which](), name);
      if (round >= 0) samples[name].push(timing);
    }
  }
  const rows = samples.clipTree[0].rows;
  console.log(`clip tree: ${rows} rows (1,000 clips in 50 expanded folders), median of ${rounds} rounds`);
  for (const measure of ["mountMs", "scrollMs"]) {
    const tree = median(samples.clipTree.map((timing) => timing[measure]));
    const plain = median(samples.plainRows.map((timing) => timing[measure]));
    const ratio = tree / plain;
    const verdict = ratio <= targets[measure] ? "within" : "MISSES";
    const name = measure === "mountMs" ? "mount " : "scroll";
    console.log(
      `${name}: clip tree ${tree.toFixed(2)} ms, plain rows ${plain.toFixed(2)} ms, ` +
        `ratio ${ratio.toFixed(2)} (${verdict} the target of ${targets[measure]}×)`,
    );
  }
} finally {
  await browser.close();
}
