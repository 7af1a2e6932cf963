import { cleanup, fireEvent, screen, waitFor } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import { closePopupMenu } from "../../../../src/controls/popup_menu";
import { LoopCore } from "../../../../src/editors/containers/loop_core";
import { DropContextProvider } from "../../../../src/project/drops/drop_context";
import { answerAudioPaths, audioFile } from "../../../support/audio_paths";
import { clipState, containerState } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { eventItem, readingItem, snapshot } from "../../../support/process_builder";
import { projectWindowAnswers } from "../../../support/project_window_answers";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../../support/window_harness";

const clips: Record<string, ClipState> = {
  full: containerState("loop", [["c", "a"]]),
  empty: containerState("loop", []),
  a: clipState({ clip: { name: "A" } }),
  d: clipState({ clip: { name: "D" } }),
};

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ active: true }))) fake.onQuery(kind, reply);
  vi.spyOn(console, "error").mockImplementation(() => {});
  answerAudioPaths(fake, { "/a.wav": audioFile, "/b.wav": audioFile });
  createEditAnswers(fake).accept("project.transaction");
});
afterEach(() => {
  closePopupMenu();
  Reflect.deleteProperty(document, "elementFromPoint");
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

async function open(clip: "full" | "empty", initiallySelected = false) {
  const onSelectionChange = vi.fn<(selected: boolean) => void>();
  const [selected, setSelected] = createSignal(initiallySelected);
  const rendered = renderInWindow(
    fake,
    () => (
      <DropContextProvider>
        <LoopCore
          clip={clip}
          selected={selected()}
          onSelectionChange={(value) => {
            onSelectionChange(value);
            setSelected(value);
          }}
        />
      </DropContextProvider>
    ),
    { clips, engine: { project: fakeProjectId } },
  );
  const thumb = await waitFor(() => {
    const found = rendered.container.querySelector<HTMLElement>(".loop-core-thumb");
    expect(found).not.toBeNull();
    return found!;
  });
  Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => thumb });
  return { thumb, frame: rendered.container.querySelector<HTMLElement>(".loop-core-frame")!, onSelectionChange };
}

const classes = (thumb: Element) => [...thumb.classList].filter((name) => name !== "loop-core-thumb");
const menuTexts = () =>
  [...document.querySelectorAll(".popup-menu-item-text, .popup-menu-separator")].map(
    (entry) => entry.textContent || "—",
  );
const transactions = () =>
  projectMutations(fake, "project.transaction").map((sent) =>
    sent.action === "transaction"
      ? [sent.description, sent.mutations.map((edit: ProjectMutation) => edit.action)]
      : [],
  );

describe("LoopCore", () => {
  it("selects its child on a thumbnail click and deselects on a click around it", async () => {
    const { thumb, frame, onSelectionChange } = await open("full");
    expect(thumb.querySelector(".instance-thumb")).not.toBeNull();
    fireEvent.click(thumb.querySelector(".instance-thumb")!);
    expect(classes(thumb)).toEqual(["loop-core-thumb-selected"]);
    fireEvent.click(frame);
    expect(onSelectionChange.mock.calls).toEqual([[true], [false]]);
    expect(classes(thumb)).toEqual([]);
  });

  it("selects nothing on a click on an empty thumbnail, and shows no selection there", async () => {
    const { thumb, onSelectionChange } = await open("empty", true);
    expect(classes(thumb)).toEqual(["loop-core-thumb-empty"]);
    fireEvent.click(thumb);
    expect(onSelectionChange).not.toHaveBeenCalled();
    const button = screen.getByRole("button", { name: "Add loop child clip" });
    expect(button.querySelector(".stippled-add-button-hint")?.textContent).toBe(
      "Add a clip to repeator drag from the Explorer",
    );
  });

  it("opens the same one-clip picker from the empty thumbnail's menu as from the add button", async () => {
    const { thumb, onSelectionChange } = await open("empty");
    expect(fireEvent.contextMenu(thumb, { clientX: 30, clientY: 30 })).toBe(false);
    const fromMenu = menuTexts();
    closePopupMenu();
    fireEvent.click(screen.getByRole("button", { name: "Add loop child clip" }));
    expect(menuTexts()).toEqual(fromMenu);
    expect(fromMenu).toContain("Import Audio File...");
    expect(onSelectionChange).not.toHaveBeenCalled();
  });

  it.each<[string, string[], boolean]>([
    ["two files", ["/a.wav", "/b.wav"], false],
    ["one file", ["/a.wav"], true],
  ])("judges %s dropped on the thumbnail", async (_case, paths, taken) => {
    const { thumb } = await open("full");
    fake.dragDrop({ type: "enter", paths, position: { x: 5, y: 5 } });
    await waitFor(() => expect(fake.requestsOf("asset.audio_import")).toHaveLength(paths.length));
    await settle();
    expect(classes(thumb)).toEqual(taken ? ["loop-core-thumb-receiving"] : []);
    fake.dragDrop({ type: "drop", paths, position: { x: 5, y: 5 } });
    // The drop's own check of the files comes back first.
    await settle();
    await settle();
    if (taken) await waitFor(() => expect(transactions()).toHaveLength(1));
    expect(transactions()).toEqual(
      taken
        ? [
            [
              "Replace Loop Content",
              ["import_asset", "document_insert_new_clip", "loop_replace_child", "connect_instance_outputs"],
            ],
          ]
        : [],
    );
  });

  it("replaces the child with a clip picked from the thumbnail's menu, in one Replace Loop Content step", async () => {
    const { thumb } = await open("full");
    fireEvent.contextMenu(thumb);
    fireEvent.click(await screen.findByRole("menuitem", { name: "D" }));
    await waitFor(() => expect(transactions()).toHaveLength(1));
    const [sent] = projectMutations(fake, "project.transaction");
    expect(sent?.action === "transaction" && sent.mutations[0]).toMatchObject({
      action: "loop_replace_child",
      loop: "full",
      child: "d",
    });
    expect(transactions()[0]).toEqual(["Replace Loop Content", ["loop_replace_child", "connect_instance_outputs"]]);
  });

  it("labels the passes playing and draws the child playing while the loop runs", async () => {
    const { thumb } = await open("full");
    const label = () => document.querySelector(".loop-core-iterations .loop-core-iterations-label")?.textContent;
    expect(label()).toBeUndefined();
    await waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    fake.emit("audio_engine_changed", { type: "voice_started", id: 1, clip: "full", preview: false });
    fake.sendProcessSnapshot(
      fakeProjectId,
      snapshot(
        1,
        [
          readingItem(1, "full", "", { type: "loop_iteration", iteration: 2 }),
          readingItem(1, "full", "", { type: "loop_count", count: 4 }),
        ],
        [eventItem(1, "full", "", "instance_started")],
      ),
    );
    await waitFor(() => expect(label()).toBe("3 of 4"));
    expect(thumb.querySelector(".thumb-frame-playing")).not.toBeNull();
  });
});
