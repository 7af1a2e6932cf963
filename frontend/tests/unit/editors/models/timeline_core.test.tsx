import { cleanup } from "@solidjs/testing-library";
import { createRoot, createSignal } from "solid-js";
import { createStore, produce, unwrap } from "solid-js/store";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import { useChoiceCore } from "../../../../src/editors/models/choice_core";
import type { Lane } from "../../../../src/editors/models/cores";
import {
  createShownLanes,
  shownLanes,
  useTimelineCore,
  type PendingItem,
} from "../../../../src/editors/models/timeline_core";
import { audioFile, answerAudioPaths } from "../../../support/audio_paths";
import { runInDocument } from "../../../support/clip_harness";
import { clipState, clipsUpdate } from "../../../support/document_builder";
import { seededRandom } from "../../../support/seeded_random";
import { held, installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { createEditAnswers, projectMutations, settle } from "../../../support/window_harness";

const lane = (id: string, items: [string, number][] = []): Lane => ({
  id,
  name: null,
  items: items.map(([instance, position]) => ({ instance, position })),
});

function timelineState(lanes: Lane[], body_length: number | null = 16): ClipState {
  const instances = lanes.flatMap((each) => each.items.map((item) => item.instance));
  return clipState({
    clip: { kind: "timeline", instances },
    instances: Object.fromEntries(instances.map((instance) => [instance, { input_values: {}, clip: "x" }])),
    core: { kind: "timeline", lanes, body_length },
  });
}

const twoLanes = [lane("l0", [["i1", 0], ["i2", 4]]), lane("l1", [["i3", 2]])];
// Placement: a clip at the top level after the timeline, and the clip it places.
const tree = (lanes: Lane[]) => ({
  t: timelineState(lanes),
  x: clipState({ clip: { name: "X" } }),
});

let fake: FakeBackend;

beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

async function open(lanes: Lane[] = twoLanes) {
  return runInDocument(fake, () => useTimelineCore("t"), { clips: tree(lanes) });
}

const itemsOf = (lanes: readonly Lane[]) =>
  lanes.map((each) => each.items.map((item) => `${item.instance}@${item.position}`));

describe("shownLanes", () => {
  const exists = (instance: string) => ["i1", "i2", "i3"].includes(instance);
  const stored = [["i1@0", "i2@4"], ["i3@2"]];
  it.each<[string, [string, PendingItem][], string[][]]>([
    ["the stored items", [], stored],
    ["a move into another lane, after its own", [["i1", { lane: "l1", position: 1 }]], [["i2@4"], ["i3@2", "i1@1"]]],
    ["a copy on its way", [["c1", { lane: "l0", position: 8, original: "i1" }]], [["i1@0", "i2@4", "c1@8"], ["i3@2"]]],
    ["not a copy whose instance has arrived", [["i2", { lane: "l1", position: 9, original: "i1" }]], stored],
    ["not a move of an instance the clip lacks", [["gone", { lane: "l0", position: 1 }]], stored],
    ["not an item in a lane that is not there", [["i3", { lane: "l9", position: 1 }]], [["i1@0", "i2@4"], []]],
  ])("shows %s", (_case, pending, expected) => {
    expect(itemsOf(shownLanes(twoLanes, new Map(pending), exists))).toEqual(expected);
  });
});

describe("createShownLanes", () => {
  // Generated edits of the stored lanes and the pending entries; after each, the memo shows what `shownLanes`
  // works out anew, and every lane that shows as before is the earlier object (the list too, when all are).
  it.each([1, 2, 3, 4])("follows shownLanes over generated edits, keeping unchanged lanes (seed %i)", (seed) => {
    const random = seededRandom(seed);
    const start = [0, 1, 2].map((l) =>
      lane(
        `l${l}`,
        [0, 1, 2, 3].map((k): [string, number] => [`i${l}${k}`, k * 2]),
      ),
    );
    // Edited outside the root, as the document's updates come, so that every change runs before the next read.
    const [stored, setStored] = createStore(structuredClone(start));
    const [pending, setPending] = createSignal(new Map<string, PendingItem>());
    const exists = (instance: string) => stored.some((each) => each.items.some((item) => item.instance === instance));
    const { shown, dispose } = createRoot((dispose) => ({
      shown: createShownLanes(() => stored, pending, exists),
      dispose,
    }));
    {
      let earlier = shown();
      const laneIds = () => [...stored.map((each) => each.id), "l9"];
      const anyItem = () => {
        const from = random.pick(stored);
        return from.items.length > 0 ? random.pick(from.items).instance : `c${random.below(3)}`;
      };
      for (let step = 0; step < 200; step++) {
        const change = random.below(7);
        const at = random.below(stored.length);
        if (change === 0 && stored[at]!.items.length > 0) {
          setStored(at, "items", random.below(stored[at]!.items.length), "position", random.below(12));
        } else if (change === 1 && stored[at]!.items.length > 0) {
          const to = random.below(stored.length);
          setStored(
            produce((lanes) => {
              const [item] = lanes[at]!.items.splice(random.below(lanes[at]!.items.length), 1);
              lanes[to]!.items.push(item!);
            }),
          );
        } else if (change === 2) {
          const next = new Map(pending());
          next.set(anyItem(), { lane: random.pick(laneIds()), position: random.below(12) });
          setPending(next);
        } else if (change === 3) {
          const next = new Map(pending());
          next.set(random.pick([`c${random.below(3)}`, anyItem()]), {
            lane: random.pick(laneIds()),
            position: random.below(12),
            original: anyItem(),
          });
          setPending(next);
        } else if (change === 4 && pending().size > 0) {
          const next = new Map(pending());
          next.delete(random.pick([...next.keys()]));
          setPending(next);
        } else if (change === 5) {
          setStored(at, "name", random.pick([null, "A", "B"]));
        } else if (stored.length < 5 && random.below(2) === 0) {
          setStored(produce((lanes) => lanes.splice(at, 0, lane(`n${step}`, [[`j${step}`, 1]]))));
        } else if (stored.length > 1) {
          setStored(produce((lanes) => lanes.splice(at, 1)));
        }
        const now = shown();
        const anew = shownLanes(unwrap(stored), pending(), exists);
        expect(now).toEqual(anew);
        const before = new Map(earlier.map((each) => [each.id, each]));
        for (const each of now) {
          const old = before.get(each.id);
          if (old && JSON.stringify(old) === JSON.stringify(each)) expect(each).toBe(old);
        }
        if (JSON.stringify(earlier) === JSON.stringify(now)) expect(now).toBe(earlier);
        earlier = now;
      }
    }
    dispose();
  });
});

describe("useTimelineCore", () => {
  it("sends one moved item alone and several as one transaction, shown until the document holds them", async () => {
    fake.onMutation("project.timeline_move_item", held);
    fake.onMutation("project.transaction", held);
    const { result } = await open();
    const { actions } = result;
    void actions.moveItems([{ instance: "i1", lane: "l1", beats: 6 }], "move");
    expect(itemsOf(result.lanes())).toEqual([["i2@4"], ["i3@2", "i1@6"]]);
    void actions.moveItems([{ instance: "i1", lane: "l1", beats: 6 }], "cancel");
    expect(itemsOf(result.lanes())).toEqual([["i1@0", "i2@4"], ["i3@2"]]);

    void actions.moveItems([], "commit");
    void actions.moveItems([{ instance: "i1", lane: "l0", beats: 1 }], "commit");
    void actions.moveItems(
      [
        { instance: "i2", lane: "l1", beats: 5 },
        { instance: "i3", lane: "l0", beats: 3 },
      ],
      "commit",
    );
    expect(itemsOf(result.lanes())).toEqual([["i1@1", "i3@3"], ["i2@5"]]);
    await settle();
    expect(projectMutations(fake, "project.timeline_move_item")).toEqual([
      { action: "timeline_move_item", timeline: "t", instance: "i1", lane: "l0", beats: 1 },
    ]);
    expect(projectMutations(fake, "project.transaction")).toEqual([
      {
        action: "transaction",
        description: "Move Items",
        mutations: [
          { action: "timeline_move_item", timeline: "t", instance: "i2", lane: "l1", beats: 5 },
          { action: "timeline_move_item", timeline: "t", instance: "i3", lane: "l0", beats: 3 },
        ],
      },
    ]);
  });

  it("shows a copy on its way until its instance appears in the document", async () => {
    const answers = createEditAnswers(fake);
    let copied: ProjectMutation | undefined;
    const withCopy = timelineState([lane("l0", [["i1", 0], ["i2", 4], ["c1", 12]]), lane("l1", [["i3", 2]])]);
    answers.accept("project.timeline_copy_item", (mutation) => {
      copied = mutation;
      return clipsUpdate({ t: withCopy });
    });
    const { result, document } = await open();
    void result.actions.copyItems([{ original: "i2", instance: "c1", lane: "l0", beats: 10 }], "move");
    expect([itemsOf(result.lanes())[0], result.original("c1"), result.original("i2")]).toEqual([
      ["i1@0", "i2@4", "c1@10"],
      "i2",
      "i2",
    ]);
    const commit = result.actions.copyItems([{ original: "i2", instance: "c1", lane: "l0", beats: 12 }], "commit");
    await vi.waitFor(() => expect(copied).toBeDefined());
    expect(copied).toEqual({
      action: "timeline_copy_item",
      timeline: "t",
      instance: "i2",
      copy: "c1",
      lane: "l0",
      beats: 12,
    });
    // The document holds the copy while the commit still waits on its revision: it shows once, from the document.
    document.pendingEdits.hold("timeline/t/item/c1", { lane: "l1", position: 1, original: "i2" });
    await commit;
    expect(itemsOf(result.lanes())).toEqual([["i1@0", "i2@4", "c1@12"], ["i3@2"]]);
  });

  it("sends lane edits in order with the others and removes items alone or as one step", async () => {
    const answers = createEditAnswers(fake);
    for (const kind of ["timeline_insert_lane", "timeline_remove_lane", "timeline_move_lane", "timeline_rename_lane"]) {
      answers.accept(`project.${kind}`);
    }
    answers.accept("project.timeline_remove_item");
    answers.accept("project.transaction");
    const { result } = await open();
    const inserted = await result.actions.insertLane(1);
    await result.actions.renameLane(inserted, "Drums");
    await result.actions.moveLane(inserted, 0);
    await result.actions.removeLane(inserted);
    await result.actions.removeItems([]);
    await result.actions.removeItems(["i1"]);
    await result.actions.removeItems(["i2", "i3"]);
    expect(fake.requests.filter((sent) => sent.command === "mutate").map((sent) => sent.kind)).toEqual([
      "project.timeline_insert_lane",
      "project.timeline_rename_lane",
      "project.timeline_move_lane",
      "project.timeline_remove_lane",
      "project.timeline_remove_item",
      "project.transaction",
    ]);
    expect(projectMutations(fake, "project.timeline_insert_lane")).toEqual([
      { action: "timeline_insert_lane", timeline: "t", lane: inserted, index: 1 },
    ]);
    expect(projectMutations(fake, "project.transaction")).toEqual([
      {
        action: "transaction",
        description: "Remove Items",
        mutations: [
          { action: "timeline_remove_item", timeline: "t", instance: "i2" },
          { action: "timeline_remove_item", timeline: "t", instance: "i3" },
        ],
      },
    ]);
  });

  it("moves the body start by moving every item and shortening the body in one step", async () => {
    fake.onMutation("project.transaction", held);
    fake.onMutation("project.timeline_set_body_length", held);
    const { result } = await open();
    void result.actions.moveBodyStart(2, "move");
    expect(result.bodyStart()).toBe(2);
    void result.actions.moveBodyStart(2, "commit");
    expect([result.bodyStart(), result.bodyLength()]).toEqual([0, 14]);
    expect(itemsOf(result.lanes())).toEqual([["i1@-2", "i2@2"], ["i3@0"]]);
    void result.actions.moveBodyStart(0, "commit");
    void result.actions.setBodyLength(20, "commit");
    await settle();
    expect(projectMutations(fake, "project.transaction")).toEqual([
      {
        action: "transaction",
        description: "Move Body Start",
        mutations: [
          { action: "timeline_move_item", timeline: "t", instance: "i1", lane: "l0", beats: -2 },
          { action: "timeline_move_item", timeline: "t", instance: "i2", lane: "l0", beats: 2 },
          { action: "timeline_move_item", timeline: "t", instance: "i3", lane: "l1", beats: 0 },
          { action: "timeline_set_body_length", timeline: "t", beats: 14 },
        ],
      },
    ]);
    expect(projectMutations(fake, "project.timeline_set_body_length")).toEqual([
      { action: "timeline_set_body_length", timeline: "t", beats: 20 },
    ]);
  });
});

describe("placing clips on a timeline", () => {
  // The transaction's edits, with the identifiers it made replaced by their order of appearance.
  function placements() {
    const [sent] = projectMutations(fake, "project.transaction");
    if (sent?.action !== "transaction") throw new Error("no transaction was sent");
    const names = new Map<string, string>();
    const named = (id: string, prefix: string) => {
      if (!names.has(id)) names.set(id, `${prefix}${names.size}`);
      return names.get(id)!;
    };
    const lines = sent.mutations.flatMap((mutation) => {
      switch (mutation.action) {
        case "timeline_place_clip":
          return [`place ${named(mutation.clip, "clip")} in ${named(mutation.lane, "lane")} at ${mutation.beats}`];
        case "timeline_insert_lane":
          return [`insert ${named(mutation.lane, "lane")} at ${mutation.index}`];
        case "timeline_name_lane_after":
          return [`name ${named(mutation.lane, "lane")} after ${named(mutation.clip, "clip")}`];
        case "document_insert_new_clip":
          return [`new ${named(mutation.id, "clip")} at ${mutation.index}`];
        default:
          return [];
      }
    });
    return { description: sent.description, lines };
  }

  beforeEach(() => {
    createEditAnswers(fake).accept("project.transaction");
    answerAudioPaths(fake, { "/a.wav": audioFile, "/b.wav": audioFile, "/c.wav": audioFile });
  });

  const lanes = [lane("l0"), lane("l1"), lane("l2", [["i1", 0]]), lane("l3")];

  it("puts one clip into the lane", async () => {
    const { result } = await open(lanes);
    await result.actions.add({ type: "existing", clip: "x" }, "l2", 4);
    expect(placements()).toEqual({ description: "Place Clip", lines: ["place clip0 in lane1 at 4"] });
    const [sent] = projectMutations(fake, "project.transaction");
    expect(sent?.action === "transaction" && sent.mutations.at(-1)).toMatchObject({
      action: "connect_instance_outputs",
      clip: "t",
    });
  });

  it("fills the lane with the first clip and gives the others named lanes right below it", async () => {
    const { result } = await open(lanes);
    await result.actions.add({ type: "audio", paths: ["/a.wav", "/b.wav", "/c.wav"] }, "l2", 8);
    expect(placements()).toEqual({
      description: "Place Clips",
      lines: [
        "new clip0 at 1",
        "new clip1 at 2",
        "new clip2 at 3",
        "place clip0 in lane3 at 8",
        "insert lane4 at 3",
        "name lane4 after clip1",
        "place clip1 in lane4 at 8",
        "insert lane5 at 4",
        "name lane5 after clip2",
        "place clip2 in lane5 at 8",
      ],
    });
  });

  it.each<[string[], string, string[]]>([
    [
      ["/a.wav"],
      "Place Clip in New Lane",
      ["insert lane1 at 4", "name lane1 after clip0", "place clip0 in lane1 at 0"],
    ],
    [
      ["/a.wav", "/b.wav"],
      "Place Clips in New Lanes",
      [
        "insert lane2 at 4",
        "name lane2 after clip0",
        "place clip0 in lane2 at 0",
        "insert lane3 at 5",
        "name lane3 after clip1",
        "place clip1 in lane3 at 0",
      ],
    ],
  ])("appends new lanes for %j", async (paths, description, placed) => {
    const { result } = await open(lanes);
    await result.actions.add({ type: "audio", paths }, null, 0);
    const { description: sentDescription, lines } = placements();
    expect([sentDescription, lines.filter((line) => !line.startsWith("new"))]).toEqual([description, placed]);
  });

  it("stops at a lane the timeline lacks", async () => {
    const { result } = await open(lanes);
    await expect(result.actions.add({ type: "existing", clip: "x" }, "l9", 0)).rejects.toThrow(
      "Lane l9 is not in timeline t",
    );
    expect(fake.requestsOf("project.transaction")).toHaveLength(0);
  });
});

describe("useChoiceCore", () => {
  it("reads a choice core and inserts an option at an index", async () => {
    createEditAnswers(fake).accept("project.choice_insert_option");
    const core = { kind: "choice", options: [], mode: { type: "selection" } };
    const { result } = await runInDocument(fake, () => useChoiceCore("c"), {
      clips: { c: clipState({ clip: { kind: "choice" }, core }) },
    });
    expect(result.choice()).toEqual(core);
    const instance = await result.actions.insertOption("x", 0);
    expect(projectMutations(fake, "project.choice_insert_option")).toEqual([
      { action: "choice_insert_option", choice: "c", clip: "x", instance, index: 0 },
    ]);
  });
});
