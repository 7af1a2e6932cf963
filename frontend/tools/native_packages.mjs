// Finds the Debian packages that own the shared libraries the program links and writes their acknowledgement
// entries as JSON (null for an empty list): node tools/native_packages.mjs <library list> <output>. The list (one path a line, written
// by bridge/CMakeLists.txt) names what the link line names: a shared object, a linker script that names
// shared objects, or a static archive (skipped: no shared library). Reads only files and dpkg's database on
// the build machine; a library no package owns is reported and left out.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, realpathSync, writeFileSync } from "node:fs";
import { dirname, isAbsolute, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { nativeEntries } from "./acknowledgements.mjs";

const docRoot = "/usr/share/doc";

function kindOf(path) {
  const head = readFileSync(path).subarray(0, 8);
  if (head.subarray(0, 4).toString("latin1") === "\x7fELF") return "elf";
  if (head.toString("latin1") === "!<arch>\n") return "archive";
  return "script";
}

// The shared objects a linker script names: absolute paths as they are, bare names beside the script or
// in the folders of the other libraries.
function scriptLibraries(script, folders) {
  const text = readFileSync(script, "utf8").replace(/\/\*[\s\S]*?\*\//g, "");
  const found = [];
  for (const name of text.match(/[^\s()]+\.so(\.[0-9]+)*/g) ?? []) {
    const candidates = isAbsolute(name) ? [name] : [dirname(script), ...folders].map((folder) => join(folder, name));
    const path = candidates.find((candidate) => existsSync(candidate));
    if (path) found.push(path);
    else console.warn(`acknowledgements: ${name}, named by ${script}, was not found`);
  }
  return found;
}

// The shared object files behind the list, without links.
export function sharedObjects(listed) {
  const folders = [...new Set(listed.filter((path) => existsSync(path)).map((path) => dirname(realpathSync(path))))];
  const objects = new Set();
  const visit = (path) => {
    if (!existsSync(path)) {
      console.warn(`acknowledgements: the linked library ${path} does not exist`);
      return;
    }
    const real = realpathSync(path);
    const kind = kindOf(real);
    if (kind === "elf") objects.add(real);
    else if (kind === "script") for (const named of scriptLibraries(real, folders)) visit(named);
  };
  for (const path of listed) visit(path);
  return [...objects];
}

// dpkg records a file under the path its package installed, which on a merged /usr may be the other one.
function recordedPaths(path) {
  const other = path.startsWith("/usr/") ? path.slice(4) : `/usr${path}`;
  return [path, other];
}

function owningPackage(path) {
  for (const candidate of recordedPaths(path)) {
    try {
      const output = execFileSync("dpkg-query", ["-S", candidate], { encoding: "utf8", stdio: "pipe" });
      const line = output.split("\n").find((row) => !row.startsWith("diversion "));
      const owner = line?.slice(0, line.lastIndexOf(": ")).split(", ")[0];
      if (owner) return owner;
    } catch {
      // Not recorded under this path.
    }
  }
  return undefined;
}

function packageVersion(name) {
  return execFileSync("dpkg-query", ["-W", "-f=${Version}", name], { encoding: "utf8", stdio: "pipe" }).trim();
}

// The packages' names (without the architecture), versions and copyright texts.
export function readPackages(packages, root = docRoot) {
  return packages.map(({ name, version }) => {
    const copyrightPath = join(root, name, "copyright");
    const copyright = existsSync(copyrightPath) ? readFileSync(copyrightPath, "utf8") : null;
    return { name, version, copyright, copyrightPath };
  });
}

function main([listPath, outputPath]) {
  if (!listPath || !outputPath) throw new Error("usage: native_packages.mjs <library list> <output>");
  const listed = readFileSync(listPath, "utf8")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
  const owners = new Map();
  for (const object of sharedObjects(listed)) {
    const owner = owningPackage(object);
    if (owner === undefined) console.warn(`acknowledgements: no Debian package owns ${object}`);
    else if (!owners.has(owner)) {
      owners.set(owner, { name: owner.split(":")[0] ?? owner, version: packageVersion(owner) });
    }
  }
  // A build without the program lists nothing: the document then has no native section.
  const entries = listed.length === 0 ? null : nativeEntries(readPackages([...owners.values()]));
  writeFileSync(outputPath, `${JSON.stringify(entries, null, 2)}\n`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) main(process.argv.slice(2));
