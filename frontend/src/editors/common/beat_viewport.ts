// One beat editor's horizontal viewport: the beat range it shows, the mapping between beats and content x,
// and scrolling that grows the range instead of stopping at either end. When the range's start moves, the
// scroll position moves with it so that the music on screen holds still. UI thread only.
import { type Accessor, batch, createEffect, createMemo, createSignal, untrack } from "solid-js";
import {
  type BeatRange,
  contentWidth,
  initialExtension,
  rangeEnd,
  rangeStart,
  wheelOvershoot,
} from "./beat_viewport_model";

export type ScrollElement = Pick<HTMLElement, "scrollLeft" | "scrollTop" | "scrollWidth" | "clientWidth">;

export interface BeatViewportOptions {
  // The end of the clip's body, in beats.
  bodyEnd(): number;
  // The beats the content reaches (notes, lanes' items).
  reached(): BeatRange;
  pixelsPerBeat(): number;
  // The visible width of the axis: the scroll element's client width less the header column.
  viewportWidth(): number;
  edgeMargin(): number;
  scrollElement(): ScrollElement | undefined;
}

export interface BeatViewport {
  start: Accessor<number>;
  end: Accessor<number>;
  width: Accessor<number>;
  beatToX(beat: number): number;
  xToBeat(x: number): number;
  handleWheel(event: WheelEvent): void;
  // Keeps the same music under the same pixels while the editor moves all its content by `beats`.
  shift(beats: number): void;
  handleScroll(): void;
}

export function beatViewport(options: BeatViewportOptions): BeatViewport {
  const [scrollLeft, setScrollLeft] = createSignal(0);
  const [extension, setExtension] = createSignal<BeatRange>(initialExtension);
  // A plain number: the effect that spends it must not read what it writes. The signal only wakes it.
  let pendingShift = 0;
  const [shifted, setShifted] = createSignal(0);

  const start = createMemo(() => rangeStart(options.reached(), extension()));
  const end = createMemo(() =>
    rangeEnd({
      start: start(),
      bodyEnd: options.bodyEnd(),
      reached: options.reached(),
      extension: extension(),
      pixelsPerBeat: options.pixelsPerBeat(),
      scrollLeft: scrollLeft(),
      viewportWidth: options.viewportWidth(),
      edgeMargin: options.edgeMargin(),
    }),
  );
  const width = createMemo(() => contentWidth(start(), end(), options.pixelsPerBeat(), options.edgeMargin()));

  let recordedStart: number | undefined;
  const holdStill = () => {
    const now = start();
    if (recordedStart === undefined) {
      recordedStart = now;
      return;
    }
    if (now === recordedStart && pendingShift === 0) return;
    const element = options.scrollElement();
    if (element) {
      element.scrollLeft += (recordedStart - now + pendingShift) * options.pixelsPerBeat();
      setScrollLeft(element.scrollLeft);
    }
    recordedStart = now;
    pendingShift = 0;
  };
  createEffect(() => {
    start();
    shifted();
    untrack(holdStill);
  });

  return {
    start,
    end,
    width,
    beatToX: (beat) => (beat - start()) * options.pixelsPerBeat() + options.edgeMargin(),
    xToBeat: (x) => start() + (x - options.edgeMargin()) / options.pixelsPerBeat(),
    handleWheel(event) {
      const element = options.scrollElement();
      const pixelsPerBeat = options.pixelsPerBeat();
      if (!element || !(pixelsPerBeat > 0) || event.ctrlKey || event.metaKey) return;
      if (!(Math.abs(event.deltaX) > Math.abs(event.deltaY))) return;
      event.preventDefault();
      element.scrollTop += event.deltaY;
      const overshoot = wheelOvershoot(
        element,
        event.deltaX,
        start(),
        extension(),
        pixelsPerBeat,
        options.viewportWidth(),
        options.edgeMargin(),
      );
      if (overshoot.extension) {
        setExtension(overshoot.extension);
        // Taken now, before the scroll position is set: holding still afterwards would undo the overshoot
        // that this turn means to show.
        holdStill();
      }
      element.scrollLeft = overshoot.scrollLeft;
      setScrollLeft(element.scrollLeft);
    },
    shift(beats) {
      const current = extension();
      pendingShift += beats;
      batch(() => {
        setExtension({ start: Math.min(current.start, start() + beats), end: end() + beats });
        setShifted((count) => count + 1);
      });
    },
    handleScroll() {
      const element = options.scrollElement();
      if (element) setScrollLeft(element.scrollLeft);
    },
  };
}
