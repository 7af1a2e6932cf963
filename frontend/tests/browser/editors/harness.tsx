// What the editors' browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikEditors`: the beat editors' shared pieces to mount, and what they reported.
import { createSignal, For, type JSX } from "solid-js";
import { render } from "solid-js/web";
import { beatViewport } from "../../../src/editors/common/beat_viewport";
import { Marquee } from "../../../src/editors/common/marquee";
import { type Rect, rectsOverlap } from "../../../src/editors/common/marquee_model";
import { marqueeSelect } from "../../../src/editors/common/marquee_select";
import { DragPhase } from "../../../src/editors/common/pointer_drag";
import { RangeBoundaryFlag } from "../../../src/editors/common/range_boundary_flag";
import { RangeLane } from "../../../src/editors/common/range_lane";

const record = {
  // [phase, deltaX] of every drag report.
  drags: [] as [DragPhase, number][],
  selections: [] as string[][],
  wheelDeltas: [] as number[],
};

function mount(view: () => JSX.Element): void {
  const host = document.createElement("div");
  document.body.append(host);
  render(view, host);
}

// A lane with a left flag at x 100 in a layer at (50, 50) that ignores the pointer; dragging moves the flag.
function mountFlag(): void {
  const [x, setX] = createSignal(100);
  let from = 100;
  mount(() => (
    <div style="position: fixed; left: 50px; top: 50px; width: 400px; height: 80px; pointer-events: none">
      <RangeLane left={16} top={60} width={368} height={8} activeStart={x()} activeEnd={300} />
      <RangeBoundaryFlag
        x={x()}
        side="left"
        glyph="B"
        lineTop={0}
        top={60}
        height={16}
        onDrag={(report) => {
          record.drags.push([report.phase, report.deltaX]);
          if (report.phase === DragPhase.Start) from = x();
          else setX(from + report.deltaX);
        }}
      />
    </div>
  ));
}

// Items "a" (20..60, 20..60) and "b" (120..160, 20..60) in a 300 × 100 area at (50, 50), selected by marquee.
function mountMarquee(initial: string[]): void {
  const items: Record<string, Rect> = {
    a: { x: 20, y: 20, width: 40, height: 40 },
    b: { x: 120, y: 20, width: 40, height: 40 },
  };
  const [selected, setSelected] = createSignal(new Set(initial));
  const [rect, setRect] = createSignal<Rect | undefined>();
  mount(() => (
    <div
      id="marquee-area"
      style="position: fixed; left: 50px; top: 50px; width: 300px; height: 100px"
      onPointerDown={(event) =>
        marqueeSelect(event, event.currentTarget, {
          selected,
          setSelected: (ids) => {
            setSelected(ids);
            record.selections.push([...ids].sort());
          },
          hits: (area) => Object.keys(items).filter((id) => rectsOverlap(area, items[id] as Rect)),
          show: setRect,
        })
      }
    >
      <For each={Object.keys(items)}>
        {(id) => (
          <div
            class="item"
            classList={{ selected: selected().has(id) }}
            style={{
              position: "absolute",
              left: `${items[id]?.x}px`,
              top: `${items[id]?.y}px`,
              width: `${items[id]?.width}px`,
              height: `${items[id]?.height}px`,
              "pointer-events": "none",
            }}
          />
        )}
      </For>
      <Marquee rect={rect()} class="test-marquee" />
    </div>
  ));
}

// A 500 px wide scroller at (50, 50) over a beat viewport at 10 px per beat, with a body ending at beat 16.
function mountViewport(): ReturnType<typeof beatViewport> {
  const [element, setElement] = createSignal<HTMLDivElement>();
  let viewport: ReturnType<typeof beatViewport> | undefined;
  mount(() => {
    viewport = beatViewport({
      bodyEnd: () => 16,
      reached: () => ({ start: 0, end: 0 }),
      pixelsPerBeat: () => 10,
      viewportWidth: () => 500,
      edgeMargin: () => 16,
      scrollElement: element,
    });
    const shown = viewport;
    return (
      <div
        id="scroller"
        ref={(div) => {
          setElement(div);
          div.addEventListener(
            "wheel",
            (event) => {
              record.wheelDeltas.push(event.deltaX);
              shown.handleWheel(event);
            },
            { passive: false },
          );
        }}
        style="position: fixed; left: 50px; top: 50px; width: 500px; height: 100px; overflow: auto"
        onScroll={() => shown.handleScroll()}
      >
        <div style={{ width: `${shown.width()}px`, height: "80px" }} />
      </div>
    );
  });
  if (!viewport) throw new Error("the viewport was not mounted");
  return viewport;
}

let viewport: ReturnType<typeof beatViewport> | undefined;

const editors = {
  record,
  mountFlag,
  mountMarquee,
  mountViewport() {
    viewport = mountViewport();
  },
  // The viewport's range start and the beat at the scroller's left edge.
  viewportState() {
    const scroller = document.getElementById("scroller");
    if (!viewport || !scroller) throw new Error("no viewport is mounted");
    return {
      start: viewport.start(),
      scrollLeft: scroller.scrollLeft,
      leftBeat: viewport.xToBeat(scroller.scrollLeft + 16),
    };
  },
};

declare global {
  var __vessikEditors: typeof editors;
}

globalThis.__vessikEditors = editors;
