import { cleanup, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { AddWhat } from "../../../../src/editors/containers/add_to_container";
import { useContainerDrop, useListDrop } from "../../../../src/editors/containers/container_drop";
import { DropContextProvider, useDragSource, type DragHandle } from "../../../../src/project/drops/drop_context";
import { answerAudioPaths, audioFile } from "../../../support/audio_paths";
import { clipState } from "../../../support/document_builder";
import { held, installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { renderInWindow, settle } from "../../../support/window_harness";

// "loop" plays "inner" and "outer" plays "loop"; "other" stands apart.
const clips: Record<string, ClipState> = {
  loop: clipState({
    clip: { kind: "loop", instances: ["i"] },
    instances: { i: { input_values: {}, clip: "inner" } },
    core: { kind: "loop", child: "i", mode: { type: "forever" } },
  }),
  inner: clipState({ clip: { kind: "loop", name: "Inner" } }),
  outer: clipState({
    clip: { kind: "sequence", instances: ["o"] },
    instances: { o: { input_values: {}, clip: "loop" } },
    core: { kind: "sequence", stages: ["o"] },
  }),
  other: clipState({ clip: { name: "Other" } }),
};

let fake: FakeBackend;
let added: [AddWhat, number | undefined][];
let startDrag: ReturnType<typeof useDragSource> | undefined;

beforeEach(() => {
  fake = installFakeBackend();
  added = [];
  startDrag = undefined;
  vi.spyOn(console, "error").mockImplementation(() => {});
  answerAudioPaths(fake, {
    "/a.wav": audioFile,
    "/b.wav": audioFile,
    "/loops": { kind: "folder", folder: { name: "loops", files: ["/loops/1.wav"], folders: [] }, skipped: [] },
  });
});
afterEach(() => {
  Reflect.deleteProperty(document, "elementFromPoint");
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

function DragSource() {
  startDrag = useDragSource();
  return null;
}

// Every point of the window is over the element with the test id.
async function mount(view: () => Element, testId: string) {
  renderInWindow(
    fake,
    () => (
      <DropContextProvider>
        <DragSource />
        {view()}
      </DropContextProvider>
    ),
    { clips },
  );
  const element = await screen.findByTestId(testId);
  Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => element });
  return element;
}

const at = (y: number) => ({ clientX: 5, clientY: y });
const files = (type: "enter" | "drop", paths: string[], y = 5) => fake.dragDrop({ type, paths, position: { x: 5, y } });

describe("useContainerDrop", () => {
  function Area(props: { holdsOne: boolean }) {
    const drop = useContainerDrop("loop", props.holdsOne, (what) => void added.push([what, undefined]));
    return <div ref={drop.ref} data-testid="area" classList={{ receiving: drop.receiving() }} />;
  }
  const receiving = (area: Element) => area.classList.contains("receiving");

  it.each<[string, boolean, string[], boolean]>([
    ["one file for a container that holds one", true, ["/a.wav"], true],
    ["two files for a container that holds one", true, ["/a.wav", "/b.wav"], false],
    ["two files for another container", false, ["/a.wav", "/b.wav"], true],
    ["a folder", false, ["/loops"], false],
  ])("judges %s", async (_case, holdsOne, paths, taken) => {
    const area = await mount(() => (<Area holdsOne={holdsOne} />) as Element, "area");
    files("enter", paths);
    await vi.waitFor(() => expect(fake.requestsOf("asset.audio_import")).toHaveLength(paths.length));
    await settle();
    expect(receiving(area)).toBe(taken);
    files("drop", paths);
    expect(receiving(area)).toBe(false);
    await settle();
    expect(added).toEqual(taken ? [[{ type: "audio", paths }, undefined]] : []);
  });

  it("reports a dropped folder as skipped", async () => {
    await mount(() => (<Area holdsOne={false} />) as Element, "area");
    files("drop", ["/loops"]);
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]?.args["message"]).toBe(
      "These weren't imported:\n\n/loops: a folder can't go into a clip; import it in the Explorer",
    );
    expect(added).toEqual([]);
  });

  it("ignores what the files hold when it arrives after the drag left", async () => {
    fake.onQuery("asset.audio_import", held);
    const area = await mount(() => (<Area holdsOne={true} />) as Element, "area");
    files("enter", ["/a.wav"]);
    fake.dragDrop({ type: "leave" });
    fake.requestsOf("asset.audio_import")[0]!.reply(ok({ type: "audio_import", import: audioFile }));
    await settle();
    expect(receiving(area)).toBe(false);
  });

  it("takes a dragged clip unless it is or holds the container", async () => {
    const area = await mount(() => (<Area holdsOne={true} />) as Element, "area");
    const drags: [string, boolean][] = [];
    for (const clip of ["loop", "outer", "inner"]) {
      const handle: DragHandle = startDrag!({ kind: "clip", clip }, at(5));
      drags.push([clip, receiving(area)]);
      handle.drop(at(5));
    }
    expect(drags).toEqual([
      ["loop", false],
      ["outer", false],
      ["inner", true],
    ]);
    expect(receiving(area)).toBe(false);
    expect(added).toEqual([[{ type: "existing", clip: "inner" }, undefined]]);
  });
});

describe("useListDrop", () => {
  // Three items 10 px high, stacked from y 0.
  function List() {
    const drop = useListDrop("loop", "y", (what, index) => void added.push([what, index]));
    const shownLine = () => {
      const box = drop.line();
      return box ? `${box.top}-${box.bottom}` : "";
    };
    return (
      <div ref={drop.ref} data-testid="list" data-line={shownLine()}>
        {[0, 1, 2].map((i) => (
          <div
            data-list-drop-item
            ref={(item) => {
              item.getBoundingClientRect = () => DOMRect.fromRect({ x: 0, y: 10 * i, width: 100, height: 10 });
            }}
          />
        ))}
      </div>
    );
  }
  const line = (list: Element) => list.getAttribute("data-line");

  it("shows where a dragged clip would go between the items and adds it there", async () => {
    const list = await mount(() => (<List />) as Element, "list");
    const handle = startDrag!({ kind: "clip", clip: "other" }, at(12));
    expect(line(list)).toBe("9-11");
    handle.over(at(40));
    expect(line(list)).toBe("");
    handle.over(at(1));
    expect(line(list)).toBe("-3--1");
    handle.drop(at(22));
    expect([line(list), added]).toEqual(["", [[{ type: "existing", clip: "other" }, 2]]]);

    const refused = startDrag!({ kind: "clip", clip: "loop" }, at(12));
    expect(line(list)).toBe("");
    refused.drop(at(12));
    expect(added).toHaveLength(1);
  });

  it("draws the line for files once taken, at the last point hovered, and adds them where dropped", async () => {
    fake.onQuery("asset.audio_import", held);
    const list = await mount(() => (<List />) as Element, "list");
    files("enter", ["/a.wav"], 22);
    expect(line(list)).toBe("");
    fake.requestsOf("asset.audio_import")[0]!.reply(ok({ type: "audio_import", import: audioFile }));
    await vi.waitFor(() => expect(line(list)).toBe("19-21"));
    fake.dragDrop({ type: "over", position: { x: 5, y: 2 } });
    expect(line(list)).toBe("-3--1");
    fake.dragDrop({ type: "leave" });
    expect(line(list)).toBe("");

    files("enter", ["/a.wav"], 12);
    files("drop", ["/a.wav"], 12);
    await vi.waitFor(() => expect(added).toEqual([[{ type: "audio", paths: ["/a.wav"] }, 1]]));
  });
});
