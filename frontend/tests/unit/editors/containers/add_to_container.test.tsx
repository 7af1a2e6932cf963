import { cleanup, render } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import { type PlaceClip, useAddToContainer } from "../../../../src/editors/containers/add_to_container";
import { answerAudioPaths, audioFile } from "../../../support/audio_paths";
import { DocumentProvider } from "../../../../src/stores/document/document_context";
import { clipState, documentAnswer, documentView } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { createEditAnswers, projectMutations } from "../../../support/window_harness";

const sequence = (): ClipState =>
  clipState({ clip: { kind: "sequence", name: "Song" }, core: { kind: "sequence", stages: [] } });
const label = (count: number) => (count === 1 ? "Add Clip" : `Add ${count} Clips`);
const stage: PlaceClip = (builder, clip, k) => builder.sequenceInsertStage("s", clip, k);

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
  createEditAnswers(fake).accept("project.transaction");
  answerAudioPaths(fake, {
    "/a.wav": audioFile,
    "/b.wav": audioFile,
    "/loops": {
      kind: "folder",
      folder: { name: "loops", files: ["/loops/1.wav"], folders: [] },
      skipped: [{ path: "/loops/notes.txt", reason: "not an audio file Corvane can read" }],
    },
  });
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

// The sequence "s" sits second in the folder "f", or, with `inTree` false, nowhere in the tree.
async function open(inTree = true) {
  const clips = { s: sequence(), x: clipState({ clip: { name: "X" } }), y: clipState({ clip: { name: "Y" } }) };
  const inFolder = inTree ? [{ type: "clip", id: "s" } as const] : [];
  const view = documentView({
    clips,
    folders: { f: { name: "Parts", children: [{ type: "clip", id: "y" }, ...inFolder] } },
    topLevel: [{ type: "folder", id: "f" }, { type: "clip", id: "x" }],
  });
  fake.onQuery("project.document", ok(documentAnswer(view, 5)));
  let add: ReturnType<typeof useAddToContainer> | undefined;
  function Grab() {
    add = useAddToContainer("s");
    return null;
  }
  render(() => (
    <DocumentProvider id={fakeProjectId}>
      <Grab />
    </DocumentProvider>
  ));
  await vi.waitFor(() => expect(add).toBeDefined());
  return add!;
}

const sentTransactions = () => projectMutations(fake, "project.transaction");
const warnings = () => fake.dialogs.filter((dialog) => dialog.op === "dialog.message").map((dialog) => dialog.args);

// The edits with the identifiers the transaction made replaced by what they stand for.
function readable(mutations: ProjectMutation[]): string[] {
  const names = new Map<string, string>();
  const name = (id: string, what: string) => {
    if (!names.has(id)) names.set(id, `${what}${[...names.values()].filter((n) => n.startsWith(what)).length}`);
    return names.get(id)!;
  };
  return mutations.map((mutation) => {
    switch (mutation.action) {
      case "import_asset":
        return `import ${mutation.path} as ${name(mutation.id, "asset")}`;
      case "document_insert_new_clip": {
        const of = "asset_id" in mutation.args ? ` of ${name(mutation.args.asset_id, "asset")}` : "";
        return `new ${mutation.args.kind} ${name(mutation.id, "clip")}${of} in ${mutation.parent} at ${mutation.index}`;
      }
      case "sequence_insert_stage": {
        const clip = names.get(mutation.clip) ?? mutation.clip;
        return `stage ${clip} as ${name(mutation.instance, "inst")} at ${mutation.index}`;
      }
      case "connect_instance_outputs":
        return `connect ${names.get(mutation.instance)} in ${mutation.clip}`;
      default:
        return mutation.action;
    }
  });
}

describe("useAddToContainer", () => {
  it("makes audio clips of the files right after the container, in order, and places each", async () => {
    const add = await open();
    await add({ type: "audio", paths: ["/a.wav", "/b.wav"] }, label, stage);
    const [sent] = sentTransactions();
    expect(sent?.action === "transaction" && [sent.description, readable(sent.mutations)]).toEqual([
      "Add 2 Clips",
      [
        "import /a.wav as asset0",
        "new audio clip0 of asset0 in f at 2",
        "import /b.wav as asset1",
        "new audio clip1 of asset1 in f at 3",
        "stage clip0 as inst0 at 0",
        "connect inst0 in s",
        "stage clip1 as inst1 at 1",
        "connect inst1 in s",
      ],
    ]);
    expect(warnings()).toEqual([]);
  });

  it("adds an existing clip, or a new one after the container", async () => {
    const add = await open();
    await add({ type: "existing", clip: "x" }, label, stage);
    await add({ type: "new", kind: "stack" }, label, stage);
    const [existing, made] = sentTransactions();
    expect(existing?.action === "transaction" && [existing.description, readable(existing.mutations)]).toEqual([
      "Add Clip",
      ["stage x as inst0 at 0", "connect inst0 in s"],
    ]);
    expect(made?.action === "transaction" && readable(made.mutations)).toEqual([
      "new stack clip0 in f at 2",
      "stage clip0 as inst0 at 0",
      "connect inst0 in s",
    ]);
  });

  it("reports a dropped folder skipped and adds nothing, and reports unreadable files beside added ones", async () => {
    const add = await open();
    await add({ type: "audio", paths: ["/loops"] }, label, stage);
    expect(sentTransactions()).toEqual([]);
    expect(fake.requestsOf("project.path")).toHaveLength(0);
    await add({ type: "audio", paths: ["/a.wav", "/t.txt"] }, label, stage);
    // What was left out inside the folder is not reported again.
    expect(warnings()).toMatchObject([
      {
        message: "These weren't imported:\n\n/loops: a folder can't go into a clip; import it in the Explorer",
        title: "Some items weren't imported",
        kind: "warning",
      },
      {
        message: "These weren't imported:\n\n/t.txt: not an audio file Corvane can read",
        title: "Some items weren't imported",
        kind: "warning",
      },
    ]);
    expect(sentTransactions()).toHaveLength(1);
  });

  it("adds nothing when the project is not saved and the user will not save it", async () => {
    answerAudioPaths(fake, { "/a.wav": audioFile }, null);
    fake.answerDialog(null);
    const add = await open();
    await add({ type: "audio", paths: ["/a.wav"] }, label, stage);
    expect([fake.dialogs.map((dialog) => dialog.op), sentTransactions()]).toEqual([["dialog.save"], []]);
  });

  it.each<[string, boolean, PlaceClip, string]>([
    ["a container outside the clip tree", false, stage, "Clip s is not in the clip tree"],
    ["a container that took no instance", true, () => undefined, "The container took no instance of clip x"],
  ])("stops for %s and sends nothing", async (_case, inTree, place, message) => {
    const add = await open(inTree);
    const what = inTree ? ({ type: "existing", clip: "x" } as const) : ({ type: "new", kind: "loop" } as const);
    await expect(add(what, label, place)).rejects.toThrow(message);
    expect(sentTransactions()).toEqual([]);
  });
});
