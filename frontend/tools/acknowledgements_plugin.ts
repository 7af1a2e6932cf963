// Builds the acknowledgements document into the bundle as the module "virtual:acknowledgements". The
// bundle's own npm packages are known only once it is rendered, so the module holds a marker that the
// finished chunk's text replaces. The native packages' entries come from the file that the CMake build's
// tools/native_packages.mjs writes and names in VESSIK_NATIVE_ACKNOWLEDGEMENTS; a build without it (npm run
// build, the browser tests' own build) leaves that section out.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import license from "rollup-plugin-license";
import type { Plugin } from "vite";
import { acknowledgementsDocument, frontEndEntries, type Entry, type FrontEndPackage } from "./acknowledgements.mjs";

const moduleId = "virtual:acknowledgements";
const resolvedId = `\0${moduleId}`;
const marker = "__vessik_acknowledgements_document__";

function fontLicense(): string {
  const require = createRequire(import.meta.url);
  return readFileSync(require.resolve("inter-ui/LICENSE.txt"), "utf8");
}

function nativeEntries(): Entry[] | null {
  const path = process.env["VESSIK_NATIVE_ACKNOWLEDGEMENTS"];
  if (!path) return null;
  return JSON.parse(readFileSync(path, "utf8")) as Entry[] | null;
}

export function acknowledgements(): Plugin[] {
  let bundled: FrontEndPackage[] = [];
  let building = false;
  // A Rollup plugin, whose hook types Vite's own Rollup types spell a little differently.
  const collect = license({
    thirdParty: {
      includePrivate: false,
      output: (dependencies) => {
        bundled = dependencies;
      },
    },
  }) as unknown as Plugin;
  const document = () =>
    acknowledgementsDocument({
      fontLicense: fontLicense(),
      native: nativeEntries(),
      frontEnd: frontEndEntries(bundled),
    });
  return [
    { ...collect, name: "vessik-acknowledgements-packages", apply: "build" },
    {
      name: "vessik-acknowledgements",
      configResolved(config) {
        building = config.command === "build";
      },
      resolveId(id) {
        return id === moduleId ? resolvedId : null;
      },
      // The development server has no bundle: its document lists no front-end packages.
      load(id) {
        if (id !== resolvedId) return null;
        return `export default ${JSON.stringify(building ? marker : document())};`;
      },
      generateBundle(_options, bundle) {
        const literal = JSON.stringify(marker);
        let found = false;
        for (const file of Object.values(bundle)) {
          if (file.type !== "chunk" || !file.code.includes(literal)) continue;
          file.code = file.code.split(literal).join(JSON.stringify(document()));
          found = true;
        }
        const holder = Object.values(bundle).some(
          (file) => file.type === "chunk" && file.moduleIds.includes(resolvedId),
        );
        if (holder && !found) this.error("the acknowledgements marker is missing from its chunk");
      },
    },
  ];
}
