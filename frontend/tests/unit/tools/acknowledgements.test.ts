import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import {
  acknowledgementsDocument,
  declaredLicenses,
  nativeEntries,
  type Entry,
} from "../../../tools/acknowledgements.mjs";
import { readPackages } from "../../../tools/native_packages.mjs";

const docRoot = fileURLToPath(new URL("./fixtures/doc", import.meta.url));
const equals = "=".repeat(80);
const dashes = "-".repeat(80);

// Packages in no particular order: two share one copyright text, one has a free-form text, one has none.
function fixturePackages() {
  return readPackages(
    [
      { name: "libgamma0", version: "0.9-1" },
      { name: "libbeta2", version: "2.0.1-3+b1" },
      { name: "libmissing4", version: "4.4" },
      { name: "libalpha1", version: "1.2-1" },
    ],
    docRoot,
  );
}

describe("native package entries", () => {
  it("groups identical copyright texts under the licences they declare, else the package's name", () => {
    const entries = nativeEntries(fixturePackages());
    expect(entries.map((entry) => entry.heading)).toEqual(["LGPL-2.1+, Expat", "libgamma0", "libmissing4"]);
    const [shared, freeForm, missing] = entries.map((entry) => entry.text.split("\n"));
    expect(shared?.slice(0, 5)).toEqual([
      "Used by:",
      "  - libalpha1 1.2-1",
      "  - libbeta2 2.0.1-3+b1",
      "",
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
    ]);
    expect(freeForm?.slice(0, 4)).toEqual([
      "Used by:",
      "  - libgamma0 0.9-1",
      "",
      "This is the Debian prepackaged version of gamma.",
    ]);
    expect(missing).toEqual([
      "Used by:",
      "  - libmissing4 4.4",
      "",
      `No copyright file was found for this package at ${docRoot}/libmissing4/copyright.`,
    ]);
  });

  it.each([
    ["a free-form text", "Copyright 2001 Someone.\nLicensed under the GPL.\n", []],
    [
      "fields in order of first appearance",
      "License: MIT\n\nLicense: GPL-2+ or LGPL-2.1+  \nLicense: MIT\n",
      ["MIT", "GPL-2+ or LGPL-2.1+"],
    ],
    ["a field's continuation lines", "License: BSD-3-clause\n License: not a field\n", ["BSD-3-clause"]],
  ])("reads the declared licences of %s", (_, text, expected) => {
    expect(declaredLicenses(text)).toEqual(expected);
  });
});

describe("the acknowledgements document", () => {
  const frontEnd: Entry[] = [{ heading: "solid-js 1.9.9 — MIT", text: "MIT License\n\nCopyright (c) Solid.\n\n" }];
  const native: Entry[] = [{ heading: "LGPL-2.1+", text: "Used by:\n  - libalpha1 1.2-1\n\nFiles: *\n" }];

  function sections(document: string): string[] {
    const lines = document.split("\n");
    return lines.filter((_, at) => lines[at - 1] === equals && lines[at + 1] === equals);
  }

  it("sets out its sections and entries between rules, with one blank line around each, ending in a blank line", () => {
    const document = acknowledgementsDocument({ fontLicense: "Inter's licence.\n", native, frontEnd });
    const lines = document.split("\n");
    expect(lines.slice(0, 6)).toEqual([
      "Corvane Vessik — Third-Party Licenses",
      "",
      "Corvane Vessik is built on open-source software and freely licensed assets.",
      "The full license texts and required attributions are reproduced below.",
      "Corvane Vessik's own copyright and license are not covered here; this document covers third parties only.",
      "",
    ]);
    expect(sections(document)).toEqual(["Font", "Icons", "Native program packages", "Front-end packages"]);
    const fontToIcons = lines.slice(lines.indexOf("Font") - 2, lines.indexOf("Icons") + 4);
    expect(fontToIcons).toEqual([
      "",
      equals,
      "Font",
      equals,
      "",
      dashes,
      "Inter — SIL Open Font License 1.1",
      dashes,
      "",
      "Inter's licence.",
      "",
      equals,
      "Icons",
      equals,
      "",
      dashes,
    ]);
    const lastSection = `${equals}\nFront-end packages\n${equals}\n\n${dashes}\nsolid-js 1.9.9 — MIT\n${dashes}\n\n`;
    expect(document.endsWith(`${lastSection}MIT License\n\nCopyright (c) Solid.\n\n`)).toBe(true);
    const nativeEntry = `${dashes}\nLGPL-2.1+\n${dashes}\n\nUsed by:\n  - libalpha1 1.2-1\n\nFiles: *\n`;
    expect(document).toContain(`\n${equals}\n\n${nativeEntry}\n${equals}\n`);
  });

  it("separates the icon entries by one blank line and points to the MIT text", () => {
    const document = acknowledgementsDocument({ fontLicense: "OFL", native: null, frontEnd });
    const icons = document.slice(document.indexOf("Font Awesome Free"), document.indexOf(`${equals}\nFront-end`));
    expect(icons.split(`\n\n${dashes}\n`).map((part) => part.split("\n")[0])).toEqual([
      "Font Awesome Free — CC BY 4.0",
      "VS Code Codicons — CC BY 4.0",
      "Ant Design Icons, Bootstrap Icons, Ionicons, Tabler Icons — MIT",
    ]);
    expect(icons).toMatch(/MIT License text is reproduced\nwith that package in the front-end packages section below\.\n\n$/);
  });

  it("leaves the native section out when the build names no library list", () => {
    expect(sections(acknowledgementsDocument({ fontLicense: "OFL", native: null, frontEnd }))).toEqual([
      "Font",
      "Icons",
      "Front-end packages",
    ]);
  });
});
