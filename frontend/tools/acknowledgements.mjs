// The acknowledgements document: the licence texts and attributions of the font, the icon sets, the native
// program's Debian packages and the bundle's npm packages, as one plain text. Pure functions of what they are
// given; tools/native_packages.mjs asks dpkg about the program's libraries and the Vite plugin in
// acknowledgements_plugin.ts gathers the rest at build time.

const rule = (character) => character.repeat(80);

// A section's heading block, preceded by a blank line.
function sectionHeading(title) {
  return ["", rule("="), title, rule("="), ""];
}

// An entry: its heading block, a blank line, its text, and the blank line that parts it from what follows.
function entry(heading, text) {
  return [rule("-"), heading, rule("-"), "", text.trimEnd(), ""];
}

const introduction = [
  "Corvane Vessik — Third-Party Licenses",
  "",
  "Corvane Vessik is built on open-source software and freely licensed assets.",
  "The full license texts and required attributions are reproduced below.",
  "Corvane Vessik's own copyright and license are not covered here; this document covers third parties only.",
];

const ccBy = "https://creativecommons.org/licenses/by/4.0/";

export const iconEntries = [
  {
    heading: "Font Awesome Free — CC BY 4.0",
    text: [
      "Icons by Fonticons, Inc. (https://fontawesome.com), from Font Awesome Free.",
      `Licensed under the Creative Commons Attribution 4.0 International License: ${ccBy}`,
    ].join("\n"),
  },
  {
    heading: "VS Code Codicons — CC BY 4.0",
    text: [
      "Icons by Microsoft Corporation (https://github.com/microsoft/vscode-codicons), from VS Code Codicons.",
      `Licensed under the Creative Commons Attribution 4.0 International License: ${ccBy}`,
    ].join("\n"),
  },
  {
    heading: "Ant Design Icons, Bootstrap Icons, Ionicons, Tabler Icons — MIT",
    text: [
      "Ant Design Icons: Copyright (c) 2018-present Ant UED (https://github.com/ant-design/ant-design-icons)",
      "Bootstrap Icons: Copyright (c) 2019-2024 The Bootstrap Authors (https://icons.getbootstrap.com)",
      "Ionicons: Copyright (c) 2015-present Ionic (https://ionic.io)",
      "Tabler Icons: Copyright (c) 2020-2024 Paweł Kuna (https://tabler.io/icons)",
      "",
      "The icons come to the front end through the solid-icons package; the MIT License text is reproduced",
      "with that package in the front-end packages section below.",
    ].join("\n"),
  },
];

// The licence names a Debian copyright file declares in its machine-readable "License:" fields, in the order
// they first appear; none for a file in free form.
export function declaredLicenses(copyright) {
  const names = [];
  for (const match of copyright.matchAll(/^License:[ \t]*(\S[^\n]*?)[ \t]*$/gm)) {
    const name = match[1];
    if (name !== undefined && !names.includes(name)) names.push(name);
  }
  return names;
}

// One entry per distinct copyright text, listing every package that ships it. `packages`: {name, version,
// copyright (the text, or null when the package has none), copyrightPath}. Entries follow their first
// package's name; packages within an entry are in name order.
export function nativeEntries(packages) {
  const sorted = [...packages].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const byText = new Map();
  for (const item of sorted) {
    const text = item.copyright ?? `No copyright file was found for this package at ${item.copyrightPath}.`;
    const key = item.copyright === null ? `missing:${item.name}` : `text:${item.copyright.trimEnd()}`;
    let group = byText.get(key);
    if (!group) {
      const licenses = item.copyright === null ? [] : declaredLicenses(item.copyright);
      group = { heading: licenses.length > 0 ? licenses.join(", ") : item.name, text, packages: [] };
      byText.set(key, group);
    }
    group.packages.push(item);
  }
  return [...byText.values()].map((group) => ({
    heading: group.heading,
    text: ["Used by:", ...group.packages.map((item) => `  - ${item.name} ${item.version}`), "", group.text].join(
      "\n",
    ),
  }));
}

// One entry per package of the bundle. `dependencies`: {name, version, license, licenseText}.
export function frontEndEntries(dependencies) {
  return [...dependencies]
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
    .map((dependency) => ({
      heading: `${dependency.name} ${dependency.version} — ${dependency.license ?? "no license named"}`,
      text: dependency.licenseText ?? "The package ships no license text.",
    }));
}

// The whole document. `native`: the entries of nativeEntries, or null to leave the section out (a build
// that was not told the program's libraries). The document ends with the last text and a blank line.
export function acknowledgementsDocument({ fontLicense, native, frontEnd }) {
  const lines = [...introduction];
  const section = (title, entries) => {
    lines.push(...sectionHeading(title));
    for (const item of entries) lines.push(...entry(item.heading, item.text));
    // The blank line after the last entry is the one before the next heading.
    if (entries.length > 0) lines.pop();
  };
  section("Font", [{ heading: "Inter — SIL Open Font License 1.1", text: fontLicense }]);
  section("Icons", iconEntries);
  if (native !== null) section("Native program packages", native);
  section("Front-end packages", frontEnd);
  return `${lines.join("\n")}\n\n`;
}
