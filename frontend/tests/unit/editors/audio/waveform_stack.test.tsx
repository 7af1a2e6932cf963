import { cleanup } from "@solidjs/testing-library";
import { ErrorBoundary } from "solid-js";
import { createStore } from "solid-js/store";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectQuery } from "../../../../src/backend/protocol/query";
import { WaveformStack, type WaveformStackProps } from "../../../../src/editors/audio/waveform_stack";
import type { Peak } from "../../../../src/editors/audio/waveform_model";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
  type FakeReply,
  type SentRequest,
} from "../../../support/fake_backend";
import { projectWindowAnswers } from "../../../support/project_window_answers";
import { type DrawOp, recordCanvases } from "../../../support/recording_canvas";
import { type FakeResizeObservers, installFakeResizeObservers } from "../../../support/resize_observers";
import { renderInWindow, settle } from "../../../support/window_harness";

type PeaksQuery = Extract<ProjectQuery, { action: "audio_peaks" }>;

let fake: FakeBackend;
let observers: FakeResizeObservers;
let canvases: ReturnType<typeof recordCanvases>;

beforeEach(() => {
  fake = installFakeBackend();
  for (const [kind, reply] of Object.entries(projectWindowAnswers())) fake.onQuery(kind, reply);
  observers = installFakeResizeObservers();
  canvases = recordCanvases();
  vi.spyOn(console, "error");
});
afterEach(() => {
  cleanup();
  canvases.restore();
  observers.uninstall();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

// Peaks whose values tell the channel and the column apart: channel c, column i has max (c + 1) / 4.
function peaksOf(query: PeaksQuery): Peak[] {
  return Array.from({ length: query.pixels }, () => ({ min: -0.25, max: (query.channel + 1) / 4 }));
}

function answerPeaks(request: SentRequest["request"]): FakeReply {
  const query = (request as { query: PeaksQuery }).query;
  return ok({ type: "audio_peaks", peaks: peaksOf(query) });
}

const peakQueries = () =>
  fake.requestsOf("project.audio_peaks").map((sent) => (sent.request as { query: PeaksQuery }).query);

async function mount(initial: Partial<WaveformStackProps> = {}) {
  const [props, setProps] = createStore<WaveformStackProps>({
    asset: "asset-1",
    content: "hash-1",
    range: { start: 0, duration: 48_000 },
    channels: 2,
    waveformColor: "wf",
    ...initial,
  });
  const rendered = renderInWindow(fake, () => (
    <ErrorBoundary fallback={(error: unknown) => <p class="failed">{String(error)}</p>}>
      <WaveformStack
        asset={props.asset}
        content={props.content}
        range={props.range}
        channels={props.channels}
        normalize={props.normalize}
        colorRegions={props.colorRegions}
        backgroundColor={props.backgroundColor}
        waveformColor={props.waveformColor}
      />
    </ErrorBoundary>
  ));
  await vi.waitFor(() => expect(rendered.container.querySelector(".waveform-stack")).not.toBeNull());
  const channels = () => [...rendered.container.querySelectorAll<HTMLElement>(".waveform-channel")];
  const canvasOf = (index: number) => channels()[index]!.querySelector("canvas")!;
  const resize = (width: number, height = 40) => {
    for (const channel of channels()) observers.resize(channel, width, height);
  };
  // What the channel's canvas drew last.
  const drawing = (index: number): DrawOp[] => canvases.contextOf(canvasOf(index)).lastDrawing();
  return { ...rendered, props, setProps, channels, canvasOf, resize, drawing };
}

// The strokes of a drawing that draw columns (vertical segments) rather than the centre line.
const columnStrokes = (ops: DrawOp[]) =>
  ops.filter((op) => op.op === "stroke" && op.segments.some((segment) => segment[0] === segment[2]));

describe("WaveformStack", () => {
  it("stacks one canvas per channel, channel 0 first, and asks nothing before it has a width", async () => {
    fake.onQuery("project.audio_peaks", answerPeaks);
    const view = await mount();
    expect(view.channels().map((channel) => channel.className)).toEqual([
      "waveform-viewport waveform-channel",
      "waveform-viewport waveform-channel",
    ]);
    expect(view.canvasOf(0).getAttribute("height")).toBe("0");
    await settle();
    expect(peakQueries()).toEqual([]);

    view.resize(299.6, 40.4);
    await vi.waitFor(() => expect(peakQueries()).toHaveLength(2));
    expect(fake.requestsOf("project.audio_peaks")[0]!.request).toMatchObject({ scope: "project", id: fakeProjectId });
    expect(peakQueries()).toEqual([
      { action: "audio_peaks", asset: "asset-1", channel: 0, start: 0, duration: 48_000, pixels: 300, normalize: false },
      { action: "audio_peaks", asset: "asset-1", channel: 1, start: 0, duration: 48_000, pixels: 300, normalize: false },
    ]);
    await vi.waitFor(() => expect(columnStrokes(view.drawing(1))).toHaveLength(1));
    expect([view.canvasOf(0).width, view.canvasOf(0).height]).toEqual([300, 40]);
    // Channel 0's columns reach 0.25 above the line, channel 1's 0.5.
    const topOf = (index: number) => {
      const [stroke] = columnStrokes(view.drawing(index));
      return stroke?.op === "stroke" ? stroke.segments[0]![1] : undefined;
    };
    await vi.waitFor(() => expect([topOf(0), topOf(1)]).toEqual([15, 10]));
    expect(console.error).not.toHaveBeenCalled();
  });

  it("floors the range it is given", async () => {
    fake.onQuery("project.audio_peaks", answerPeaks);
    const view = await mount({ channels: 1, range: { start: 10.7, duration: 480.9 } });
    view.resize(100);
    await vi.waitFor(() => expect(peakQueries()).toHaveLength(1));
    expect(peakQueries()[0]).toMatchObject({ start: 10, duration: 480 });
  });

  it.each<[string, (view: Awaited<ReturnType<typeof mount>>) => void, Partial<PeaksQuery>]>([
    ["the content hash", (view) => view.setProps("content", "hash-2"), {}],
    ["a failed scan", () => fake.emit("failed_asset_scans_changed", { project: fakeProjectId, assets: ["asset-1"] }), {}],
    ["the range", (view) => view.setProps("range", { start: 100, duration: 4800 }), { start: 100, duration: 4800 }],
    ["the width", (view) => view.resize(250), { pixels: 250 }],
    ["normalize", (view) => view.setProps("normalize", true), { normalize: true }],
  ])("asks again when %s changes, and not for colours or another asset's scan", async (_part, change, expected) => {
    fake.onQuery("project.audio_peaks", answerPeaks);
    const view = await mount({ channels: 1 });
    view.resize(300);
    await vi.waitFor(() => expect(peakQueries()).toHaveLength(1));

    view.setProps("waveformColor", "other");
    fake.emit("failed_asset_scans_changed", { project: fakeProjectId, assets: ["asset-9"] });
    view.resize(300, 60);
    await settle();
    expect(peakQueries()).toHaveLength(1);

    change(view);
    await vi.waitFor(() => expect(peakQueries()).toHaveLength(2));
    expect(peakQueries()[1]).toEqual({ ...peakQueries()[0], ...expected });
  });

  it("keeps the last peaks while fetching and draws only the newest key's answer", async () => {
    fake.onQuery("project.audio_peaks", answerPeaks);
    const view = await mount({ channels: 1 });
    view.resize(4);
    await vi.waitFor(() => expect(columnStrokes(view.drawing(0))).toHaveLength(1));

    fake.onQuery("project.audio_peaks", held);
    view.setProps("content", "hash-2");
    view.setProps("waveformColor", "recoloured");
    await vi.waitFor(() => expect(peakQueries()).toHaveLength(2));
    view.resize(3);
    await vi.waitFor(() => expect(peakQueries()).toHaveLength(3));
    // Still the first answer's four columns, in the new colour.
    const shown = columnStrokes(view.drawing(0))[0];
    expect(shown?.op === "stroke" && [shown.color, shown.segments.length]).toEqual(["recoloured", 4]);

    const [, older, newer] = fake.requestsOf("project.audio_peaks");
    newer!.reply(ok({ type: "audio_peaks", peaks: [{ min: -1, max: 1 }, { min: -1, max: 1 }, { min: -1, max: 1 }] }));
    await vi.waitFor(() => {
      const drawn = columnStrokes(view.drawing(0))[0];
      expect(drawn?.op === "stroke" && drawn.segments.length).toBe(3);
    });
    // The earlier key's late answer is dropped.
    older!.reply(ok({ type: "audio_peaks", peaks: [{ min: 0, max: 0 }] }));
    await settle();
    const drawn = columnStrokes(view.drawing(0))[0];
    expect(drawn?.op === "stroke" && drawn.segments.length).toBe(3);
  });

  it.each([
    ["unknown_asset", { type: "unknown_asset", asset: "asset-1" }],
    ["unreadable_asset", { type: "unreadable_asset", path: "/a.wav", reason: "gone" }],
    ["asset_channel_out_of_range", { type: "asset_channel_out_of_range", path: "/a.wav", channel: 1, channels: 1 }],
    ["asset_frames_out_of_range", { type: "asset_frames_out_of_range", path: "/a.wav", start: 0, end: 9, frames: 4 }],
  ])("clears the canvas without a word after %s", async (_kind, error) => {
    fake.onQuery("project.audio_peaks", answerPeaks);
    const view = await mount({ channels: 1 });
    view.resize(4);
    await vi.waitFor(() => expect(columnStrokes(view.drawing(0))).toHaveLength(1));

    fake.onQuery("project.audio_peaks", refused(error));
    view.setProps("content", "hash-2");
    await vi.waitFor(() => expect(view.drawing(0)).toEqual([{ op: "clear", rect: [0, 0, 4, 40] }]));
    expect(view.container.querySelector(".failed")).toBeNull();
    expect(console.error).not.toHaveBeenCalled();
  });

  it("lets other failures rise, a message-only one among them", async () => {
    vi.mocked(console.error).mockImplementation(() => {});
    fake.onQuery("project.audio_peaks", refused({ message: "peak cache is not valid UTF-8" }));
    const view = await mount({ channels: 1 });
    view.resize(4);
    await vi.waitFor(() => expect(view.container.querySelector(".failed")).not.toBeNull());
    expect(view.container.querySelector(".failed")?.textContent).toContain("peak cache is not valid UTF-8");
  });

  it("leaves a cleared canvas without regions or a waveform colour, though peaks arrived", async () => {
    fake.onQuery("project.audio_peaks", answerPeaks);
    const view = await mount({ channels: 1, waveformColor: undefined, backgroundColor: "bg" });
    view.resize(4);
    await vi.waitFor(() => expect(fake.requestsOf("project.audio_peaks")[0]?.replied).toBe(true));
    await settle();
    expect(view.drawing(0)).toEqual([{ op: "clear", rect: [0, 0, 4, 40] }]);
  });

  it("gives the canvas the screen's pixels and keeps drawing in CSS pixels", async () => {
    vi.spyOn(window, "devicePixelRatio", "get").mockReturnValue(2);
    fake.onQuery("project.audio_peaks", answerPeaks);
    const view = await mount({ channels: 1 });
    view.resize(4, 20);
    await vi.waitFor(() => expect(columnStrokes(view.drawing(0))).toHaveLength(1));
    expect([view.canvasOf(0).width, view.canvasOf(0).height]).toEqual([8, 40]);
    expect(canvases.contextOf(view.canvasOf(0)).transform).toEqual([2, 0, 0, 2, 0, 0]);
    expect(view.drawing(0)[0]).toEqual({ op: "clear", rect: [0, 0, 4, 20] });
  });

  it("lets go of its resize observers when removed", async () => {
    fake.onQuery("project.audio_peaks", answerPeaks);
    const view = await mount();
    expect(observers.active).toBe(2);
    view.unmount();
    expect(observers.active).toBe(0);
  });
});
