// What the timeline editor's gestures set and the editor draws besides the model. UI thread only.
import { createSignal } from "solid-js";
import type { LaneId } from "../../backend/protocol/values";
import type { Rect } from "../common/marquee_model";

// Where an accepted drop hovers: a lane, or the filler (null), and the beat it would land on.
export interface DropLine {
  lane: LaneId | null;
  beat: number;
}

export function createTimelineViewState() {
  const [pixelsPerBeat, setPixelsPerBeat] = createSignal(0);
  const [visibleWidth, setVisibleWidth] = createSignal(0);
  const [marquee, setMarquee] = createSignal<Rect | undefined>();
  const [dropLine, setDropLine] = createSignal<DropLine | undefined>();
  return {
    pixelsPerBeat,
    setPixelsPerBeat,
    visibleWidth,
    setVisibleWidth,
    marquee,
    setMarquee,
    dropLine,
    setDropLine,
  };
}

export type TimelineViewState = ReturnType<typeof createTimelineViewState>;
