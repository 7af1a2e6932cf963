import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import type { JSX } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import { ClipThumbCursors } from "../../../../src/editors/thumbs/clip_thumb_cursors";
import { InstanceLane } from "../../../../src/editors/thumbs/instance_lane";
import { InstanceThumb } from "../../../../src/editors/thumbs/instance_thumb";
import { NestedThumb } from "../../../../src/editors/thumbs/nested_thumb";
import { ThumbBodyEdges } from "../../../../src/editors/thumbs/thumb_body_edges";
import { ThumbFrame } from "../../../../src/editors/thumbs/thumb_frame";
import { OpenClipContext } from "../../../../src/stores/document/open_contexts";
import { darkShade } from "../../../../src/vocabulary/colors";
import { clipState, containerState } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { projectWindowAnswers } from "../../../support/project_window_answers";
import { recordCanvases } from "../../../support/recording_canvas";
import { type FakeResizeObservers, installFakeResizeObservers } from "../../../support/resize_observers";
import { renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
let observers: FakeResizeObservers;
let canvases: ReturnType<typeof recordCanvases>;

beforeEach(() => {
  fake = installFakeBackend();
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ active: true }))) fake.onQuery(kind, reply);
  fake.onQuery("project.audio_peaks", (request) => {
    const { pixels } = (request as { query: { pixels: number } }).query;
    return ok({ type: "audio_peaks", peaks: Array.from({ length: pixels }, () => ({ min: -0.5, max: 0.5 })) });
  });
  observers = installFakeResizeObservers();
  canvases = recordCanvases();
});
afterEach(() => {
  cleanup();
  canvases.restore();
  observers.uninstall();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

function notesClip(notes: { start: number; length: number; pitch: number }[] = [], bodyLength = 4): ClipState {
  return clipState({
    clip: { name: "Riff", kind: "notes", color: { palette_index: 5 } },
    core: {
      kind: "notes",
      notes: notes.map((note, index) => ({
        id: `n${index}`,
        start_beats: note.start,
        length_beats: note.length,
        pitch: note.pitch,
        velocity: 100,
      })),
      body_length: bodyLength,
    },
  });
}

function audioClip(head: number, body: number, tailStart = 8000, tailEnd = 9000): ClipState {
  return clipState({
    clip: { name: "Take", kind: "audio", color: { palette_index: 3 } },
    core: {
      kind: "audio",
      asset: "asset-1",
      range: { start: head, end: tailEnd },
      body: { start: body, end: tailStart },
      shape: { rate: 1000, channels: "stereo", frames: 10_000 },
      content_hash: "ab".repeat(32),
      load: { type: "in_memory" },
    },
  });
}

// A stack "top" whose layer "l1" plays `child`, and whose layer "gone" plays a clip that was deleted.
function mount(child: ClipState, view: () => JSX.Element) {
  return renderInWindow(fake, view, {
    clips: { top: containerState("stack", [["l1", "child"], ["gone", "deleted"]]), child },
    engine: { project: fakeProjectId },
  });
}

async function sized(root: ParentNode, selector: string, width: number, height: number): Promise<HTMLElement> {
  await vi.waitFor(() => expect(root.querySelector(selector)).not.toBeNull());
  const element = root.querySelector<HTMLElement>(selector)!;
  observers.resize(element, width, height);
  return element;
}

describe("NestedThumb", () => {
  it.each([120, 30, 10])("shows a deleted clip as missing at %i px", async (height) => {
    const rendered = mount(notesClip(), () => <NestedThumb parentClip="top" instance="gone" />);
    const root = await sized(rendered.container, ".nested-thumb", 200, height);
    const missing = root.querySelector(".missing-instance");
    expect(missing?.getAttribute("title")).toBe("The referenced clip no longer exists");
    expect(missing?.textContent).toBe("Missing clip");
  });

  it("steps down from content to a washed frame to a bar as the height shrinks", async () => {
    const rendered = mount(notesClip([{ start: 0, length: 1, pitch: 60 }]), () => (
      <NestedThumb parentClip="top" instance="l1" />
    ));
    const root = await sized(rendered.container, ".nested-thumb", 200, 42);
    const shows = () => ({
      notes: root.querySelector(".clip-thumb-notes") !== null,
      wash: root.querySelector(".thumb-frame-wash") !== null,
      bar: root.querySelector(".thumb-bar") !== null,
      name: root.querySelector(".thumb-frame-name")?.textContent,
    });
    expect(shows()).toEqual({ notes: true, wash: false, bar: false, name: "Riff" });
    observers.resize(root, 200, 30);
    expect(shows()).toEqual({ notes: false, wash: true, bar: false, name: "Riff" });
    observers.resize(root, 200, 10);
    expect(shows()).toEqual({ notes: false, wash: false, bar: true, name: undefined });
  });

  it("shows a header-only frame for a kind without thumbnail data", async () => {
    const future = clipState({ clip: { name: "Later", kind: "hologram" as "notes" }, core: {} });
    const rendered = mount(future, () => <NestedThumb parentClip="top" instance="l1" />);
    const root = await sized(rendered.container, ".nested-thumb", 200, 60);
    expect(root.querySelector(".thumb-frame")?.classList.contains("thumb-frame-header-only")).toBe(true);
    expect(root.querySelector(".thumb-frame-content")).toBeNull();
  });

  it.each([
    ["playing, 100 × 10", true, 100, 10, "full"],
    ["playing, 100 × 3", true, 100, 3, "thin"],
    ["playing, only 10 px wide", true, 10, 10, "none"],
    ["not playing", false, 100, 10, "none"],
  ] as const)("gives a bar its playing label by its size: %s", async (_name, playing, width, height, expected) => {
    const rendered = mount(notesClip(), () => <NestedThumb parentClip="top" instance="l1" playing={playing} />);
    const root = await sized(rendered.container, ".nested-thumb", width, height);
    const label = root.querySelector(".thumb-bar-label");
    const shown = label === null ? "none" : label.classList.contains("thumb-bar-label-thin") ? "thin" : "full";
    expect(shown).toBe(expected);
  });
});

describe("ThumbFrame", () => {
  it("hides the icon when it does not fit beside the name and shows it again when widened", async () => {
    const rendered = render(() => <ThumbFrame name="A long clip name" kind="notes" color="#3366cc" />);
    const header = rendered.container.querySelector<HTMLElement>(".thumb-frame-header")!;
    const icon = rendered.container.querySelector<HTMLElement>(".thumb-frame-icon")!;
    const name = rendered.container.querySelector<HTMLElement>(".thumb-frame-name")!;
    // jsdom lays nothing out: the header's padding and gap come from its style, sizes from these stubs.
    header.style.padding = "0 4px";
    header.style.columnGap = "4px";
    let width = 200;
    Object.defineProperty(header, "clientWidth", { get: () => width });
    Object.defineProperty(name, "scrollWidth", { get: () => 100 });
    // A hidden icon measures 0, as a browser reports it.
    icon.getBoundingClientRect = () =>
      ({ width: icon.classList.contains("thumb-frame-icon-hidden") ? 0 : 14 }) as DOMRect;

    const hidden = () => icon.classList.contains("thumb-frame-icon-hidden");
    observers.resize(header, width, 18);
    expect(hidden()).toBe(false);
    width = 125;
    observers.resize(header, width, 18);
    expect(hidden()).toBe(true);
    // Measured again while hidden, the remembered icon width counts, not the 0 a hidden icon measures.
    observers.resize(header, width, 18);
    expect(hidden()).toBe(true);
    width = 126;
    observers.resize(header, width, 18);
    expect(hidden()).toBe(false);
  });

  it("sets the colours and the header-only shape", () => {
    const rendered = render(() => <ThumbFrame name="Riff" kind="notes" color="#3366cc" border playing />);
    const frame = rendered.container.querySelector<HTMLElement>(".thumb-frame")!;
    const header = frame.querySelector<HTMLElement>(".thumb-frame-header")!;
    expect(frame.style.getPropertyValue("--thumb-color")).toBe("#3366cc");
    expect([...frame.classList]).toEqual(
      expect.arrayContaining(["thumb-frame-header-only", "thumb-frame-bordered", "thumb-frame-playing"]),
    );
    expect(header.style.getPropertyValue("--thumb-text-color")).toBe(darkShade("#3366cc"));
    expect(header.style.getPropertyValue("--body-start")).toBe("0%");
    expect(frame.querySelector(".thumb-frame-icon svg")).not.toBeNull();
  });
});

describe("overlays", () => {
  it("draws cursors from 0 to 1 only, one exactly at 1 included", () => {
    const rendered = render(() => <ClipThumbCursors cursors={[-0.2, 0.5, 1, 1.2]} />);
    const lefts = [...rendered.container.querySelectorAll<HTMLElement>(".clip-thumb-cursor")].map((c) => c.style.left);
    expect(lefts).toEqual(["calc(50% - 0.5px)", "calc(100% - 0.5px)"]);
  });

  it.each([
    ["at the ends: none", { start: 0, end: 1 }, []],
    ["inside: both", { start: 0.25, end: 0.75 }, ["25%", "75%"]],
    ["no end known", { start: 0.5 }, ["50%"]],
  ])("draws body edges %s", (_name, edges, expected) => {
    const rendered = render(() => <ThumbBodyEdges edges={edges} />);
    const lefts = [...rendered.container.querySelectorAll<HTMLElement>(".thumb-body-edge")].map((e) => e.style.left);
    expect(lefts).toEqual(expected);
  });
});

describe("InstanceThumb and InstanceLane", () => {
  const because = {
    severity: "warning",
    location: { type: "document" },
    kind: { type: "dangling_instance_ref", clip: "child" },
  };

  it("shows an untimed lane's thumbnail full width, half faded, with the reason's marker", async () => {
    const rendered = mount(notesClip(), () => (
      <InstanceLane clip="top" instance="l1" lane={undefined} untimed={{ because }} />
    ));
    await vi.waitFor(() => expect(rendered.container.querySelector(".thumb-frame")).not.toBeNull());
    const thumb = rendered.container.querySelector<HTMLElement>(".instance-lane-thumb")!;
    expect(thumb.style.left).toBe("0%");
    expect(thumb.style.width).toBe("100%");
    expect(thumb.classList.contains("instance-lane-thumb-untimed")).toBe(true);
    const unknown = rendered.container.querySelector(".instance-lane-unknown")!;
    expect(unknown.querySelector(".unknown-length-label")?.textContent).toBe("Length unknown");
    const marker = rendered.getByRole("button", { name: "Show problems" });
    expect(marker.classList.contains("warning")).toBe(true);
    fireEvent.mouseEnter(marker);
    await vi.waitFor(() => expect(document.body.textContent).toContain("Riff references a clip that no longer exists"));
  });

  it("places a timed lane's thumbnail and marks it endless", async () => {
    const lane = {
      placement: { left: 0.25, width: 0.5, endless: true, uncertain: [{ from: 0.5, to: 1 }] },
      time: { timing: 1 },
    };
    const rendered = mount(notesClip(), () => <InstanceLane clip="top" instance="l1" lane={lane} disabled />);
    await vi.waitFor(() => expect(rendered.container.querySelector(".thumb-frame")).not.toBeNull());
    const root = rendered.container.querySelector<HTMLElement>(".instance-lane")!;
    const thumb = root.querySelector<HTMLElement>(".instance-lane-thumb")!;
    expect([thumb.style.left, thumb.style.width]).toEqual(["25%", "50%"]);
    expect([...root.classList]).toEqual(["instance-lane", "instance-lane-endless", "instance-lane-disabled"]);
    expect(thumb.classList.contains("instance-lane-thumb-endless")).toBe(true);
    const uncertain = root.querySelector<HTMLElement>(".lane-uncertain.instance-lane-uncertain")!;
    expect([uncertain.style.left, uncertain.style.width]).toEqual(["50%", "50%"]);
    expect(root.querySelector(".unknown-length")).toBeNull();
  });

  it("calls onClick once per click on the thumbnail or the lane, and opens the clip on a double click", async () => {
    const onClick = vi.fn();
    const openClip = vi.fn();
    const lane = { placement: { left: 0.5, width: 0.5, endless: false, uncertain: [] }, time: { timing: 1 } };
    const rendered = mount(notesClip(), () => (
      <OpenClipContext.Provider value={openClip}>
        <InstanceLane clip="top" instance="l1" lane={lane} onClick={onClick} />
      </OpenClipContext.Provider>
    ));
    await vi.waitFor(() => expect(rendered.container.querySelector(".thumb-frame-name")).not.toBeNull());
    fireEvent.click(rendered.container.querySelector(".thumb-frame-name")!);
    expect(onClick).toHaveBeenCalledTimes(1);
    fireEvent.click(rendered.container.querySelector(".instance-lane")!);
    expect(onClick).toHaveBeenCalledTimes(2);
    expect(openClip).not.toHaveBeenCalled();
    fireEvent.dblClick(rendered.container.querySelector(".instance-thumb")!);
    expect(openClip).toHaveBeenCalledExactlyOnceWith("child");
  });

  it("shows a missing clip and opens nothing on a double click", async () => {
    const openClip = vi.fn();
    const rendered = mount(notesClip(), () => (
      <OpenClipContext.Provider value={openClip}>
        <InstanceThumb clip="top" instance="gone" />
      </OpenClipContext.Provider>
    ));
    await vi.waitFor(() => expect(rendered.container.querySelector(".missing-instance")).not.toBeNull());
    fireEvent.dblClick(rendered.container.querySelector(".instance-thumb")!);
    expect(openClip).not.toHaveBeenCalled();
  });
});

describe("audio and notes contents", () => {
  const header = (root: ParentNode) => root.querySelector<HTMLElement>(".thumb-frame-header")!;

  it.each([
    ["a body at the head start: no body border, the name at the left", 1000, 1000, ["87.5%"], "0%"],
    ["a body after the head start: a border and the name above it", 1000, 3000, ["25%", "87.5%"], "25%"],
  ])("audio, %s", async (_name, head, body, borders, bodyStart) => {
    const rendered = mount(audioClip(head, body), () => <InstanceThumb clip="top" instance="l1" />);
    await vi.waitFor(() => expect(rendered.container.querySelector(".clip-thumb-audio")).not.toBeNull());
    const lines = [...rendered.container.querySelectorAll<HTMLElement>(".clip-thumb-audio-border")];
    expect(lines.map((line) => line.style.left)).toEqual(borders);
    expect(header(rendered.container).style.getPropertyValue("--body-start")).toBe(bodyStart);
    expect(rendered.container.querySelector(".clip-thumb-audio-waveform .waveform-stack")).not.toBeNull();
  });

  it("notes: a one-pitch clip's notes are a sixth of the height, the body shaded from its start", async () => {
    const rendered = mount(
      notesClip([
        { start: 0, length: 1, pitch: 64 },
        { start: 2, length: 2, pitch: 64 },
      ]),
      () => <InstanceThumb clip="top" instance="l1" />,
    );
    await vi.waitFor(() => expect(rendered.container.querySelectorAll(".clip-thumb-notes-note")).toHaveLength(2));
    const notes = [...rendered.container.querySelectorAll<HTMLElement>(".clip-thumb-notes-note")];
    expect(notes.map((note) => [note.style.left, note.style.width, note.style.top])).toEqual([
      ["0%", "25%", "50%"],
      ["50%", "50%", "50%"],
    ]);
    expect(parseFloat(notes[0]!.style.height)).toBeCloseTo(100 / 6, 6);
    // The body starts at the head start and the tail at the tail end: no lines, nothing reported.
    expect(rendered.container.querySelectorAll(".clip-thumb-notes-border")).toHaveLength(0);
    expect(header(rendered.container).style.getPropertyValue("--body-start")).toBe("0%");
    expect(rendered.container.querySelector<HTMLElement>(".clip-thumb-notes-body")?.style.width).toBe("100%");
  });

  it("notes: a note past the body's end draws the tail start line", async () => {
    const rendered = mount(notesClip([{ start: 3, length: 5, pitch: 60 }], 4), () => (
      <InstanceThumb clip="top" instance="l1" />
    ));
    await vi.waitFor(() => expect(rendered.container.querySelector(".clip-thumb-notes-note")).not.toBeNull());
    const lines = [...rendered.container.querySelectorAll<HTMLElement>(".clip-thumb-notes-border")];
    expect(lines.map((line) => line.style.left)).toEqual(["50%"]);
  });
});
