import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { AudioFolder, AudioImport } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import {
  chooseAudioFiles,
  createAudioImporter,
  loadableCount,
  type ResolvedImport,
  resolvePaths,
  skippedReport,
  type Transaction,
} from "../../../../src/project/drops/audio_import";
import { TransactionBuilder } from "../../../../src/stores/document/transaction_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

let fake: FakeBackend;
beforeAll(() => {
  fake = installFakeBackend();
});
afterAll(() => uninstallFakeBackend());

// What the back end says each path holds; paths it was not told of hold nothing readable.
let holds: Record<string, AudioImport>;
let projectPath: string | null;
beforeEach(() => {
  fake.requests.length = 0;
  fake.dialogs.length = 0;
  holds = {};
  projectPath = "/music/song.corvane";
  fake.onQuery("asset.audio_import", (query) => {
    const path = (query as { path: string }).path;
    return ok({ type: "audio_import", import: holds[path] ?? { kind: "unsupported" } });
  });
  fake.onQuery("project.path", () => ok({ type: "path", path: projectPath }));
  fake.onMutation("project.transaction", ok({ changed: true, revision: 1 }));
  fake.onMutation("project.save_as", ok({ changed: true, revision: null }));
});

const folder = (name: string, files: string[], folders: AudioFolder[] = []): AudioFolder => ({ name, files, folders });
const folderAnswer = (tree: AudioFolder, skipped: { path: string; reason: string }[] = []): AudioImport => ({
  kind: "folder",
  folder: tree,
  skipped,
});

// Commits as the document actions do, without waiting for a document.
const transaction: Transaction = async (description, body) => {
  const builder = new TransactionBuilder(fakeProjectId);
  const result = await body(builder);
  await builder.commit(description);
  return result;
};
const importer = () => createAudioImporter(fakeProjectId, transaction);

// The one transaction sent: its label and its edits, with identifiers made in it replaced by their order.
function sentTransaction() {
  const sent = fake.requestsOf("project.transaction");
  expect(sent).toHaveLength(1);
  const { mutation } = sent[0]!.request as { mutation: { description: string; mutations: ProjectMutation[] } };
  const names = new Map<string, string>();
  let assets = 0;
  const name = (id: string | null) => (id === null ? null : (names.get(id) ?? id));
  const edits = mutation.mutations.map((edit) => {
    switch (edit.action) {
      case "import_asset":
        names.set(edit.id, `asset${assets++}`);
        return `import ${edit.path}`;
      case "document_insert_folder":
        names.set(edit.id, edit.name);
        return `folder ${edit.name} in ${name(edit.parent)} at ${edit.index}`;
      case "document_insert_new_clip":
        if (edit.args.kind !== "audio") return `clip of kind ${edit.args.kind}`;
        return `clip of ${name(edit.args.asset_id)} in ${name(edit.parent)} at ${edit.index}`;
      default:
        return edit.action;
    }
  });
  return { description: mutation.description, edits };
}

describe("resolvePaths", () => {
  it("reads files, folders with audio at any depth, and what the back end cannot read", async () => {
    const deep = folder("deep", [], [folder("inner", ["/deep/inner/x.wav"])]);
    holds = {
      "/a.wav": { kind: "file" },
      "/deep": folderAnswer(deep, [
        { path: "/deep/notes.txt", reason: "not audio" },
      ]),
      "/empty": folderAnswer(folder("empty", [])),
    };
    const resolved = await resolvePaths(["/a.wav", "/deep", "/empty", "/readme.txt"]);
    expect(resolved.items).toEqual([{ file: "/a.wav" }, { folder: deep, path: "/deep" }]);
    expect(resolved.skipped).toEqual([
      { path: "/deep/notes.txt", reason: "not audio" },
      { path: "/readme.txt", reason: "not an audio file Corvane can read" },
    ]);
    expect(loadableCount(resolved)).toBe(2);
  });

  it("fails on an answer of another type", async () => {
    fake.onQuery("asset.audio_import", ok({ type: "path", path: null }));
    await expect(resolvePaths(["/a.wav"])).rejects.toThrow('Unexpected response "path"');
  });
});

describe("importResolved", () => {
  it.each([
    [
      "at an index, items take consecutive indices",
      3,
      ["import /a.wav", "clip of asset0 in parent at 3", "import /b.wav", "clip of asset1 in parent at 4"],
    ],
    [
      "without an index, items are appended",
      null,
      ["import /a.wav", "clip of asset0 in parent at null", "import /b.wav", "clip of asset1 in parent at null"],
    ],
  ])("%s", async (_, index, edits) => {
    const resolved: ResolvedImport = { items: [{ file: "/a.wav" }, { file: "/b.wav" }], skipped: [] };
    const entries = await importer().importResolved(resolved, { parent: "parent", index });
    expect(sentTransaction()).toEqual({ description: "Import Audio", edits });
    expect(entries.map((entry) => entry.type)).toEqual(["clip", "clip"]);
    expect(fake.dialogs).toEqual([]);
  });

  it("imports a folder's subfolders before its files, and returns the folder", async () => {
    const tree = folder("kit", ["/kit/kick.wav"], [
      folder("toms", ["/kit/toms/hi.wav"]),
      folder("fx", ["/kit/fx/z.wav"]),
    ]);
    const resolved: ResolvedImport = { items: [{ folder: tree, path: "/kit" }], skipped: [] };
    const entries = await importer().importResolved(resolved, { parent: null, index: 0 });
    expect(sentTransaction().edits).toEqual([
      "folder kit in null at 0",
      "folder toms in kit at null",
      "import /kit/toms/hi.wav",
      "clip of asset0 in toms at null",
      "folder fx in kit at null",
      "import /kit/fx/z.wav",
      "clip of asset1 in fx at null",
      "import /kit/kick.wav",
      "clip of asset2 in kit at null",
    ]);
    expect(entries).toHaveLength(1);
    expect(entries[0]?.type).toBe("folder");
  });

  it.each([
    ["one", 1, "/s0: bad"],
    ["ten", 10, Array.from({ length: 10 }, (_, i) => `/s${i}: bad`).join("\n")],
    ["twelve", 12, `${Array.from({ length: 10 }, (_, i) => `/s${i}: bad`).join("\n")}\n…and 2 more`],
  ])("reports %s skipped items", async (_, count, lines) => {
    const skipped = Array.from({ length: count }, (_, i) => ({ path: `/s${i}`, reason: "bad" }));
    const entries = await importer().importResolved({ items: [], skipped }, { parent: null, index: null });
    expect(entries).toEqual([]);
    expect(fake.requestsOf("project.transaction")).toEqual([]);
    expect(fake.dialogs).toEqual([
      {
        op: "dialog.message",
        args: expect.objectContaining({
          title: "Some items weren't imported",
          kind: "warning",
          message: `These weren't imported:\n\n${lines}`,
        }),
      },
    ]);
    expect(skippedReport(skipped)).toBe(`These weren't imported:\n\n${lines}`);
    fake.answerDialog("ok");
  });

  it("saves an unsaved project first, and imports and reports nothing when the save is cancelled", async () => {
    projectPath = null;
    fake.answerDialog(null);
    const resolved: ResolvedImport = { items: [{ file: "/a.wav" }], skipped: [{ path: "/x", reason: "bad" }] };
    const entries = await importer().importResolved(resolved, { parent: null, index: null });
    expect(entries).toEqual([]);
    expect(fake.dialogs.map((dialog) => dialog.op)).toEqual(["dialog.save"]);
    expect(fake.requestsOf("project.transaction")).toEqual([]);
  });

  it("imports once an unsaved project is saved where the user chose", async () => {
    projectPath = null;
    holds = { "/a.wav": { kind: "file" } };
    fake.answerDialog("/music/new.corvane");
    await importer().importPaths(["/a.wav"], "parent");
    expect(fake.requestsOf("project.save_as")).toHaveLength(1);
    expect(sentTransaction().edits).toEqual(["import /a.wav", "clip of asset0 in parent at null"]);
  });
});

describe("choosing files", () => {
  it.each([
    ["several", ["/a.wav", "/b.flac"], ["/a.wav", "/b.flac"]],
    ["none", [], null],
    ["a cancelled dialog", null, null],
  ])("gives %s", async (_, answer, paths) => {
    fake.onQuery("audio_extensions", ok({ type: "audio_extensions", extensions: ["wav", "flac"] }));
    fake.answerDialog(answer);
    expect(await chooseAudioFiles(true)).toEqual(paths);
    expect(fake.dialogs.at(-1)?.args).toEqual(
      expect.objectContaining({ multiple: true, filters: [{ name: "Audio", extensions: ["wav", "flac"] }] }),
    );
  });
});
