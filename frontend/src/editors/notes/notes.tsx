// The notes roll: a notes clip's core as a piano roll with its keys, beat grid, notes, body range, velocity
// lane and playheads, zoomable both ways. It draws from the notes model, whose values already carry what a
// gesture holds. UI thread only.
import {
  type Accessor,
  createComputed,
  createEffect,
  createMemo,
  createRenderEffect,
  createSelector,
  createSignal,
  For,
  type JSX,
  onCleanup,
  onMount,
  Show,
  untrack,
} from "solid-js";
import {
  TbOutlineArrowsHorizontal,
  TbOutlineArrowsVertical,
  TbOutlineMinus,
  TbOutlinePlus,
} from "solid-icons/tb";
import type { ClipId, NoteId } from "../../backend/protocol/values";
import { isTextEntryFocused } from "../../app/clipboard_routing";
import { ContentHint } from "../../project/explorer/content_hint";
import { useProcess } from "../../stores/process/process_context";
import { rampColor, rampDarkColor } from "../../vocabulary/colors";
import { beatTicks, beatTickStep, gridLineKind, gridLines } from "../common/beat_grid_model";
import { BeatRuler } from "../common/beat_ruler";
import { BeatToolbar } from "../common/beat_toolbar";
import { beatViewport } from "../common/beat_viewport";
import { Marquee } from "../common/marquee";
import type { Rect } from "../common/marquee_model";
import { PlaybackCursor } from "../common/playback_cursor";
import { RangeBoundaryFlag } from "../common/range_boundary_flag";
import { RangeLane } from "../common/range_lane";
import { sameElements } from "../common/same_elements";
import { useSmoothedPlayheads } from "../common/smoothed_playheads";
import { gridStep } from "../common/snap_setting";
import { createInitialZoom, zoomGestures, zoomHorizontally } from "../common/zoom";
import { zoomKeyStep } from "../common/zoom_model";
import type { Note } from "../models/cores";
import { useNotesCore } from "../models/notes_core";
import { InstrumentChip } from "./instrument_chip";
import { createNotesEditing } from "./notes_editing";
import {
  boundaryLines,
  noteInBeats,
  noteInWindow,
  type NoteWindow,
  sameWindow,
  windowAround,
  windowedAbove,
  edgeMargin,
  emptyRollPitch,
  type Extent,
  gutterWidth,
  headerHeight,
  initialRowHeight,
  initialScrollTop,
  keyTable,
  laneHeight,
  noteBox,
  outsideRegions,
  pitchCount,
  pitchToY,
  velocityBarHeight,
  velocityLaneHeight,
  verticalZoom,
} from "./notes_model";
import "./notes.css";

// Keys and stripes set their style as one attribute, which is written only when its text changes (a `style`
// string would be written again on every update of the element).
declare module "solid-js" {
  namespace JSX {
    interface ExplicitAttributes {
      style: string;
    }
  }
}

export interface NotesProps {
  clip: ClipId;
  selected: ReadonlySet<NoteId>;
  onSelectedChange(ids: Set<NoteId>): void;
}

export function Notes(props: NotesProps) {
  // The core editor shows a new roll for another clip, so the clip is read once.
  const core = useNotesCore(untrack(() => props.clip));
  return (
    <div class="notes">
      <Show when={core.notes() !== undefined}>
        <NotesRoll
          clip={untrack(() => props.clip)}
          core={core}
          selected={() => props.selected}
          setSelected={(ids) => props.onSelectedChange(ids)}
        />
      </Show>
    </div>
  );
}

// What the gestures set and the roll draws besides the model.
export function createNotesViewState() {
  const [pixelsPerBeat, setPixelsPerBeat] = createSignal(0);
  const [rowHeight, setRowHeight] = createSignal(initialRowHeight);
  const [visibleWidth, setVisibleWidth] = createSignal(0);
  const [visibleHeight, setVisibleHeight] = createSignal(0);
  const [dragSources, setDragSources] = createSignal<ReadonlySet<NoteId>>(new Set());
  const [marquee, setMarquee] = createSignal<Rect | undefined>();
  const [soundingPitch, setSoundingPitch] = createSignal<number | undefined>();
  return {
    pixelsPerBeat,
    setPixelsPerBeat,
    rowHeight,
    setRowHeight,
    visibleWidth,
    setVisibleWidth,
    visibleHeight,
    setVisibleHeight,
    dragSources,
    setDragSources,
    marquee,
    setMarquee,
    soundingPitch,
    setSoundingPitch,
  };
}

export type NotesViewState = ReturnType<typeof createNotesViewState>;

interface NotesRollProps {
  clip: ClipId;
  core: ReturnType<typeof useNotesCore>;
  selected: Accessor<ReadonlySet<NoteId>>;
  setSelected(ids: Set<NoteId>): void;
}

// Velocity colours repeat across notes; the ramp's colour conversion is the costly part of a first draw.
const colourCache = new Map<number, { fill: string; border: string }>();
const colourCacheLimit = 512;
function velocityColours(velocity: number): { fill: string; border: string } {
  let colours = colourCache.get(velocity);
  if (colours) return colours;
  if (colourCache.size >= colourCacheLimit) colourCache.clear();
  colours = { fill: rampColor(velocity), border: rampDarkColor(velocity) };
  colourCache.set(velocity, colours);
  return colours;
}

const px = (value: number) => `${value}px`;

function NotesRoll(props: NotesRollProps) {
  const { selectors } = props.core;
  const process = useProcess();
  const view = createNotesViewState();
  let scroll!: HTMLDivElement;
  let grid!: HTMLDivElement;
  let velocityArea!: HTMLDivElement;

  // A signal set from a computation rather than a memo: a memo would mark everything drawn from the axis as
  // possibly stale at every step of a drag, while this passes on only a change of the boundaries.
  const [extent, setExtent] = createSignal<Extent>(
    { headStart: 0, bodyStart: 0, tailStart: 0, tailEnd: 0 },
    {
      equals: (a, b) =>
        a.headStart === b.headStart &&
        a.bodyStart === b.bodyStart &&
        a.tailStart === b.tailStart &&
        a.tailEnd === b.tailEnd,
    },
  );
  createComputed(() =>
    setExtent({
      headStart: selectors.headStart(),
      bodyStart: selectors.bodyStart(),
      tailStart: selectors.tailStart() ?? 0,
      tailEnd: selectors.tailEnd() ?? 0,
    }),
  );
  const reached = createMemo(() => ({ start: extent().headStart, end: extent().tailEnd }), { start: 0, end: 0 }, {
    equals: (a, b) => a.start === b.start && a.end === b.end,
  });
  const viewport = beatViewport({
    bodyEnd: () => extent().tailStart,
    reached,
    pixelsPerBeat: view.pixelsPerBeat,
    viewportWidth: view.visibleWidth,
    edgeMargin: () => edgeMargin,
    scrollElement: () => scroll,
  });
  createInitialZoom({
    viewportWidth: view.visibleWidth,
    start: viewport.start,
    end: viewport.end,
    setPixelsPerBeat: view.setPixelsPerBeat,
  });
  // Notes are placed once the axis has its first zoom: before it every note would sit at the same x, and
  // placing thousands twice makes opening a large clip slow.
  const fitted = () => view.pixelsPerBeat() > 0;
  const axis = () => ({ beatToX: viewport.beatToX, pixelsPerBeat: view.pixelsPerBeat() });
  const gridHeight = () => pitchCount * view.rowHeight();
  // Keys and stripes follow every row-height step; one style string each keeps a zoom step cheap.
  const rowStyle = (pitch: number) =>
    `top:${pitchToY(pitch, view.rowHeight())}px;height:${view.rowHeight()}px`;
  const x = (beat: number) => viewport.beatToX(beat);
  const editing = createNotesEditing({
    clip: props.clip,
    core: props.core,
    view,
    viewport,
    selected: props.selected,
    setSelected: (ids) => props.setSelected(ids),
    grid: () => grid,
    velocityArea: () => velocityArea,
  });

  // The scroll position as the window of drawn notes follows it; programmatic moves report it themselves.
  const [scrolled, setScrolled] = createSignal(
    { left: 0, top: 0 },
    { equals: (a, b) => a.left === b.left && a.top === b.top },
  );
  const noteScroll = () => setScrolled({ left: scroll.scrollLeft, top: scroll.scrollTop });

  let positioned = false;
  createEffect(() => {
    if (positioned) return;
    const height = view.visibleHeight();
    if (!(height > 0)) return;
    positioned = true;
    untrack(() => {
      const pitches = selectors.notes().map((note) => note.pitch);
      scroll.scrollTop = initialScrollTop(pitches, height, view.rowHeight());
      noteScroll();
    });
  });

  function zoomX(factor: number, anchor: number): void {
    zoomHorizontally(
      {
        pixelsPerBeat: view.pixelsPerBeat,
        setPixelsPerBeat: view.setPixelsPerBeat,
        scrollElement: () => scroll,
        start: viewport.start,
        edgeMargin: () => edgeMargin,
      },
      factor,
      anchor,
      gutterWidth,
    );
    noteScroll();
  }
  function zoomY(factor: number, anchor: number): void {
    const zoomed = verticalZoom({ rowHeight: view.rowHeight(), scrollTop: scroll.scrollTop }, factor, anchor);
    if (!zoomed) return;
    // The grid grows first, so that the new position is within reach.
    view.setRowHeight(zoomed.rowHeight);
    scroll.scrollTop = zoomed.scrollTop;
    noteScroll();
  }
  const middleX = () => gutterWidth + view.visibleWidth() / 2;
  const middleY = () => headerHeight + view.visibleHeight() / 2;

  onMount(() => {
    const measure = () => {
      view.setVisibleWidth(scroll.clientWidth - gutterWidth);
      view.setVisibleHeight(scroll.clientHeight - headerHeight - velocityLaneHeight);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(scroll);
    const detachZoom = zoomGestures(scroll, zoomX, zoomY);
    const onWheel = (event: WheelEvent) => viewport.handleWheel(event);
    const onScroll = () => {
      viewport.handleScroll();
      noteScroll();
    };
    scroll.addEventListener("wheel", onWheel, { passive: false });
    scroll.addEventListener("scroll", onScroll);
    const onKey = (event: KeyboardEvent) => {
      if (isTextEntryFocused() || editing.handleKey(event)) return;
      const step = zoomKeyStep(event);
      if (!step) return;
      event.preventDefault();
      if (step.vertical) zoomY(step.factor, middleY());
      else zoomX(step.factor, middleX());
    };
    window.addEventListener("keydown", onKey);
    onCleanup(() => {
      observer.disconnect();
      detachZoom();
      scroll.removeEventListener("wheel", onWheel);
      scroll.removeEventListener("scroll", onScroll);
      window.removeEventListener("keydown", onKey);
    });
  });

  const ticks = createMemo(() => {
    const pixelsPerBeat = view.pixelsPerBeat();
    if (!(pixelsPerBeat > 0)) return [];
    const width = viewport.width();
    return beatTicks(viewport.start(), viewport.end(), beatTickStep(pixelsPerBeat), (beat) => {
      const at = viewport.beatToX(beat);
      return at >= 0 && at <= width;
    });
  });
  const beatLines = createMemo(() =>
    view.pixelsPerBeat() > 0 ? gridLines(viewport.start(), viewport.end(), gridStep()) : [],
  );
  const outside = createMemo(() => outsideRegions(extent(), x, viewport.width()));
  const boundaries = createMemo(() => boundaryLines(extent(), x));
  const blackRows = keyTable.filter((key) => key.black);

  // Which stored notes get elements: all of them in a small clip; in a large one those in or near the view,
  // in blocks of rows and beats so that a small scroll keeps the same elements. Held notes always have
  // theirs, so a drag shows wherever it goes.
  const noteWindow = createMemo<NoteWindow | undefined>(
    () => {
      if (selectors.stored().length <= windowedAbove || !fitted()) return undefined;
      return windowAround(scrolled(), view.visibleWidth(), view.visibleHeight(), view.rowHeight(), viewport.xToBeat);
    },
    undefined,
    { equals: sameWindow },
  );
  // Notes being removed have no elements; the lists below leave them out, so that each drawn note needs no
  // guard of its own.
  const removedIds = createMemo(
    () => selectors.heldIds().filter((id) => selectors.note(id) === undefined),
    [],
    { equals: sameElements },
  );
  const storedIdsIn = (inWindow: (note: Note) => boolean) =>
    createMemo(
      () => {
        const shown = noteWindow();
        const removed = new Set(removedIds());
        const stored = selectors.stored();
        return (shown ? stored.filter(inWindow) : stored)
          .filter((note) => !removed.has(note.id))
          .map((note) => note.id);
      },
      [],
      { equals: sameElements },
    );
  const gridIds = storedIdsIn((note) => noteInWindow(note, noteWindow() as NoteWindow));
  const velocityIds = storedIdsIn((note) => noteInBeats(note, noteWindow() as NoteWindow));
  const heldIdsBeside = (drawn: Accessor<readonly NoteId[]>) => {
    const drawnSet = createMemo(() => new Set(drawn()));
    return createMemo(
      () => {
        const removed = new Set(removedIds());
        return selectors.heldIds().filter((id) => !drawnSet().has(id) && !removed.has(id));
      },
      [],
      { equals: sameElements },
    );
  };
  const gridHeldIds = heldIdsBeside(gridIds);
  const velocityHeldIds = heldIdsBeside(velocityIds);

  // Only the note under the pointer has its two resize handles: one pair for the whole roll, which moves into
  // a note as the pointer comes over it, rather than two more elements in each of thousands of notes. A
  // pointer always comes over a note before it presses it, so a press finds the handles where they were drawn.
  const handles = [
    <div class="notes-note-resize notes-note-resize-start" />,
    <div class="notes-note-resize notes-note-resize-end" />,
  ] as HTMLDivElement[];
  const showHandles = (event: PointerEvent) => {
    const note = (event.target as Element).closest(".notes-note");
    if (note && handles[0]?.parentElement !== note) note.append(...handles);
  };

  const marks = createMarks([
    { ids: props.selected, note: "notes-note-selected", bar: "notes-vel-bar-selected" },
    { ids: view.dragSources, note: "notes-note-drag-source", bar: "notes-note-drag-source" },
  ]);
  const isSounding = createSelector(view.soundingPitch);

  const smoothed = useSmoothedPlayheads(
    () => process.selectors.notesPlayheads(props.clip),
    () => ({ start: extent().headStart, end: extent().tailEnd }),
  );
  const playheads = createMemo(() => {
    const width = viewport.width();
    return smoothed()
      .map((beat) => x(beat))
      .filter((at) => at <= width);
  });

  return (
    <>
      <div class="notes-toolbar">
        <BeatToolbar />
        <InstrumentChip clip={props.clip} />
        <div class="notes-toolbar-zoom">
          <span class="beat-toolbar-label" title="Horizontal zoom">
            <TbOutlineArrowsHorizontal size={14} />
          </span>
          <div class="beat-segmented">
            <button type="button" aria-label="Zoom out" onClick={() => zoomX(0.8, middleX())}>
              <TbOutlineMinus size={14} />
            </button>
            <button type="button" aria-label="Zoom in" onClick={() => zoomX(1.25, middleX())}>
              <TbOutlinePlus size={14} />
            </button>
          </div>
          <span class="beat-toolbar-label" title="Vertical zoom">
            <TbOutlineArrowsVertical size={14} />
          </span>
          <div class="beat-segmented">
            <button type="button" aria-label="Decrease row height" onClick={() => zoomY(0.8, middleY())}>
              <TbOutlineMinus size={14} />
            </button>
            <button type="button" aria-label="Increase row height" onClick={() => zoomY(1.25, middleY())}>
              <TbOutlinePlus size={14} />
            </button>
          </div>
        </div>
      </div>
      <div class="notes-roll">
        <div class="notes-scroll" ref={scroll}>
          <div class="notes-content" style={{ width: px(gutterWidth + viewport.width()) }}>
            <div class="notes-ruler-row">
              <div class="notes-ruler-corner" />
              <div class="notes-ruler" style={{ width: px(viewport.width()) }}>
                <BeatRuler ticks={ticks()} beatToX={x} />
              </div>
            </div>
            <div class="notes-lanes-row">
              <div class="notes-lanes-corner" />
              <div class="notes-lanes" style={{ width: px(viewport.width()) }}>
                <RangeLane
                  left={0}
                  top={0}
                  width={viewport.width()}
                  height={laneHeight}
                  activeStart={x(extent().bodyStart)}
                  activeEnd={x(extent().tailStart)}
                />
                <RangeBoundaryFlag
                  x={x(extent().bodyStart)}
                  side="left"
                  glyph="/"
                  lineTop={0}
                  top={0}
                  height={laneHeight}
                  onDrag={editing.dragBodyStart}
                />
                <RangeBoundaryFlag
                  x={x(extent().tailStart)}
                  side="right"
                  glyph="\"
                  lineTop={0}
                  top={0}
                  height={laneHeight}
                  onDrag={editing.dragBodyEnd}
                />
              </div>
            </div>
            <div class="notes-body-row">
              <div class="notes-keys" style={{ height: px(gridHeight()) }} onPointerDown={editing.pressKey}>
                <For each={keyTable}>
                  {(key) => (
                    <div
                      class={`notes-key ${key.black ? "notes-key-black" : "notes-key-white"}`}
                      classList={{ "notes-key-c": key.label !== "", "notes-key-sounding": isSounding(key.pitch) }}
                      data-pitch={key.pitch}
                      attr:style={rowStyle(key.pitch)}
                    >
                      {key.label}
                    </div>
                  )}
                </For>
              </div>
              <div
                ref={grid}
                class="notes-grid-inner"
                style={{ width: px(viewport.width()), height: px(gridHeight()) }}
                onPointerOver={showHandles}
                onPointerDown={editing.pressGrid}
                onDblClick={editing.doubleClickGrid}
              >
                <For each={outside()}>
                  {(span) => (
                    <div class="notes-region-outside" style={{ left: px(span.left), width: px(span.width) }} />
                  )}
                </For>
                <For each={blackRows}>
                  {(key) => (
                    <div class="notes-row-stripe" attr:style={rowStyle(key.pitch)} />
                  )}
                </For>
                <For each={keyTable}>
                  {(key) => (
                    <div
                      class={key.label !== "" ? "notes-octave-line" : "notes-row-line"}
                      style={{ top: px(pitchToY(key.pitch, view.rowHeight()) + view.rowHeight() - 1) }}
                    />
                  )}
                </For>
                <For each={beatLines()}>
                  {(beat) => (
                    <div
                      class={`notes-beat-line notes-beat-line-${gridLineKind(beat)}`}
                      style={{ left: px(x(beat)) }}
                    />
                  )}
                </For>
                <For each={boundaries()}>
                  {(at) => <div class="notes-boundary-line" style={{ left: px(at) }} />}
                </For>
                <Show when={fitted()}>
                  {/* The stored notes first, then held ones beyond them, as the shown list orders them. */}
                  <For each={[gridIds, gridHeldIds]}>
                    {(ids) => (
                      <NoteLayer ids={ids} note={selectors.note}>
                        {(id, note) => (
                          <NoteElement
                            id={id}
                            note={note}
                            axis={axis}
                            rowHeight={view.rowHeight}
                            marks={marks}
                          />
                        )}
                      </NoteLayer>
                    )}
                  </For>
                </Show>
                <Show when={selectors.isEmpty()}>
                  <ContentHint
                    left={x(extent().bodyStart)}
                    right={x(extent().tailStart)}
                    top={pitchToY(emptyRollPitch, view.rowHeight())}
                    height={view.rowHeight()}
                  >
                    Double-click to add a note
                  </ContentHint>
                </Show>
                <Marquee rect={view.marquee()} class="notes-marquee" />
              </div>
            </div>
            <div class="notes-vel-row">
              <div class="notes-vel-corner">Vel</div>
              <div
                ref={velocityArea}
                class="notes-vel-area"
                style={{ width: px(viewport.width()) }}
                onPointerDown={editing.pressVelocity}
              >
                <For each={outside()}>
                  {(span) => (
                    <div class="notes-vel-region-outside" style={{ left: px(span.left), width: px(span.width) }} />
                  )}
                </For>
                <Show when={fitted()}>
                  <For each={[velocityIds, velocityHeldIds]}>
                    {(ids) => (
                      <NoteLayer ids={ids} note={selectors.note}>
                        {(id, note) => (
                          <VelocityBar
                            id={id}
                            note={note}
                            beatToX={x}
                            marks={marks}
                          />
                        )}
                      </NoteLayer>
                    )}
                  </For>
                </Show>
              </div>
            </div>
            <div class="notes-cursors">
              <PlaybackCursor cursors={playheads()} head={true} offset={gutterWidth} />
            </div>
          </div>
        </div>
      </div>
    </>
  );
}

interface NoteLayerProps {
  ids: Accessor<readonly NoteId[]>;
  note(id: NoteId): Note | undefined;
  children(id: NoteId, note: () => Note | undefined): JSX.Element;
}

// The elements of the given notes, each drawn from its own value. Each list has an element of its own
// (without a box), so that its elements are appended rather than inserted before a later sibling, which
// costs a walk over the siblings in some DOMs.
function NoteLayer(props: NoteLayerProps) {
  return (
    <div class="notes-layer">
      <For each={props.ids()}>{(id) => props.children(id, () => props.note(id))}</For>
    </div>
  );
}

// An element's inline style as property names and texts.
type InlineStyle = Record<string, string>;

// Elements drawn in thousands set each property on its own, and only when it changes: a step of a drag then
// writes a moved note's place alone.
function restyle(element: HTMLElement, style: InlineStyle, drawn: InlineStyle | undefined): InlineStyle {
  for (const name in style) {
    const value = style[name] as string;
    if (value !== drawn?.[name]) element.style.setProperty(name, value);
  }
  return style;
}

// A set of notes marked by a class on their elements: one on the note and one on its velocity bar.
interface Mark {
  ids: Accessor<ReadonlySet<NoteId>>;
  note: string;
  bar: string;
}

type Layer = "note" | "bar";

// The marks of the drawn notes. A mark's computation touches only the elements of the notes that joined or
// left its set, so that a drawn note follows no set itself; a note drawn later takes its marks as it is made.
function createMarks(marks: readonly Mark[]) {
  const drawn: Record<Layer, Map<NoteId, HTMLElement>> = { note: new Map(), bar: new Map() };
  for (const mark of marks) {
    const set = (id: NoteId, on: boolean) => {
      drawn.note.get(id)?.classList.toggle(mark.note, on);
      drawn.bar.get(id)?.classList.toggle(mark.bar, on);
    };
    createRenderEffect<ReadonlySet<NoteId>>((before) => {
      const now = mark.ids();
      for (const id of before) if (!now.has(id)) set(id, false);
      for (const id of now) if (!before.has(id)) set(id, true);
      return now;
    }, new Set());
  }
  return {
    // Keeps the element of a note in a layer while it is drawn, with the marks its note has now.
    add(layer: Layer, id: NoteId, element: HTMLElement): void {
      drawn[layer].set(id, element);
      for (const each of marks) if (untrack(each.ids).has(id)) element.classList.add(each[layer]);
      onCleanup(() => {
        if (drawn[layer].get(id) === element) drawn[layer].delete(id);
      });
    },
  };
}

type Marks = ReturnType<typeof createMarks>;

interface NoteElementProps {
  id: NoteId;
  // Undefined for a moment while a removed note's element goes.
  note(): Note | undefined;
  axis: () => { beatToX(beat: number): number; pixelsPerBeat: number };
  rowHeight: Accessor<number>;
  marks: Marks;
}

// A note's box and colours in one computation, which a change of the note, the axis or the rows runs again.
function NoteElement(props: NoteElementProps) {
  // Read once: an id is a note's for the element's life, and a prop in a template would be followed.
  const id = props.id;
  const element = (<div class="notes-note" data-note={id} />) as HTMLDivElement;
  props.marks.add("note", id, element);
  let drawn: InlineStyle | undefined;
  createRenderEffect(() => {
    const note = props.note();
    if (!note) return;
    const box = noteBox(note, props.axis(), props.rowHeight());
    const colours = velocityColours(note.velocity);
    // The colours reach the border and the fill through custom properties: no colour is parsed.
    drawn = restyle(
      element,
      {
        left: px(box.left),
        top: px(box.top),
        width: px(box.width),
        height: px(box.height),
        "--note-border": colours.border,
        "--note-fill": colours.fill,
      },
      drawn,
    );
  });
  return element;
}

interface VelocityBarProps {
  id: NoteId;
  note(): Note | undefined;
  beatToX(beat: number): number;
  marks: Marks;
}

function VelocityBar(props: VelocityBarProps) {
  const id = props.id;
  const element = (<div class="notes-vel-bar" data-note={id} />) as HTMLDivElement;
  props.marks.add("bar", id, element);
  let drawn: InlineStyle | undefined;
  createRenderEffect(() => {
    const note = props.note();
    if (!note) return;
    // As custom properties, which the style sheet places the bar by: written as they are, with no length to
    // parse for each of thousands of bars.
    drawn = restyle(
      element,
      { "--bar-left": px(props.beatToX(note.start_beats)), "--bar-height": px(velocityBarHeight(note.velocity)) },
      drawn,
    );
  });
  return element;
}
