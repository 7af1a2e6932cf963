import { cleanup, render } from "@solidjs/testing-library";
import { createSignal, Show } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  DragPhase,
  type DragReport,
  onPointerDrag,
  trackPointerDrag,
} from "../../../../src/editors/common/pointer_drag";
import { RangeBoundaryFlag } from "../../../../src/editors/common/range_boundary_flag";
import { RangeLane } from "../../../../src/editors/common/range_lane";

const pointer = (type: string, clientX: number, clientY: number, pointerId = 1, cancelable = true) =>
  new PointerEvent(type, { pointerId, clientX, clientY, cancelable, bubbles: true });

// An element whose pointer capture the test can see (jsdom has none).
function capturingElement() {
  const element = document.createElement("div");
  const held = new Set<number>();
  element.setPointerCapture = vi.fn((id: number) => void held.add(id));
  element.releasePointerCapture = vi.fn((id: number) => void held.delete(id));
  element.hasPointerCapture = (id: number) => held.has(id);
  document.body.append(element);
  return { element, held };
}

const phases = (reports: DragReport[]) => reports.map((report) => [report.phase, report.deltaX, report.deltaY]);

afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
});

describe("trackPointerDrag", () => {
  it("reports a press and release without movement as Start then End with zero deltas", () => {
    const { element, held } = capturingElement();
    const reports: DragReport[] = [];
    const down = pointer("pointerdown", 40, 50);
    trackPointerDrag(down, element, (report) => reports.push(report));
    expect(down.defaultPrevented).toBe(true);
    expect(held.has(1)).toBe(true);
    const up = pointer("pointerup", 40, 50);
    element.dispatchEvent(up);
    expect(phases(reports)).toEqual([
      [DragPhase.Start, 0, 0],
      [DragPhase.End, 0, 0],
    ]);
    expect(reports.map((report) => report.event)).toEqual([down, up]);
    expect(held.size).toBe(0);
  });

  it("reports moves of its own pointer since the press and ends on a cancel like a release", () => {
    const { element } = capturingElement();
    const reports: DragReport[] = [];
    trackPointerDrag(pointer("pointerdown", 40, 50), element, (report) => reports.push(report));
    element.dispatchEvent(pointer("pointermove", 45, 48));
    element.dispatchEvent(pointer("pointermove", 90, 90, 2));
    element.dispatchEvent(pointer("pointermove", 30, 60));
    element.dispatchEvent(pointer("pointercancel", 31, 61));
    element.dispatchEvent(pointer("pointermove", 100, 100));
    element.dispatchEvent(pointer("pointerup", 100, 100));
    expect(phases(reports)).toEqual([
      [DragPhase.Start, 0, 0],
      [DragPhase.Dragging, 5, -2],
      [DragPhase.Dragging, -10, 10],
      [DragPhase.End, -9, 11],
    ]);
  });

  it("stops without an End report, releasing the capture", () => {
    const { element, held } = capturingElement();
    const reports: DragReport[] = [];
    const stop = trackPointerDrag(pointer("pointerdown", 0, 0), element, (report) => reports.push(report));
    stop();
    element.dispatchEvent(pointer("pointermove", 5, 5));
    element.dispatchEvent(pointer("pointerup", 5, 5));
    expect(phases(reports)).toEqual([[DragPhase.Start, 0, 0]]);
    expect(held.size).toBe(0);
  });

  it("runs a synthetic press that cannot be captured and leaves a press that cannot be cancelled alone", () => {
    const element = document.createElement("div");
    element.setPointerCapture = () => {
      throw new DOMException("no such pointer", "NotFoundError");
    };
    element.releasePointerCapture = element.setPointerCapture;
    const reports: DragReport[] = [];
    const down = pointer("pointerdown", 0, 0, 1, false);
    trackPointerDrag(down, element, (report) => reports.push(report));
    element.dispatchEvent(pointer("pointerup", 3, 4));
    expect(down.defaultPrevented).toBe(false);
    expect(phases(reports)).toEqual([
      [DragPhase.Start, 0, 0],
      [DragPhase.End, 3, 4],
    ]);
  });
});

describe("onPointerDrag", () => {
  it("stops a tracked drag without End when a second press starts one", () => {
    const { element } = capturingElement();
    const reports: DragReport[] = [];
    onPointerDrag(element, (report) => reports.push(report));
    element.dispatchEvent(pointer("pointerdown", 0, 0, 1));
    element.dispatchEvent(pointer("pointerdown", 10, 10, 2));
    element.dispatchEvent(pointer("pointerup", 20, 20, 1));
    element.dispatchEvent(pointer("pointermove", 12, 10, 2));
    element.dispatchEvent(pointer("pointerup", 13, 10, 2));
    expect(reports.map((report) => [report.phase, report.event.pointerId, report.deltaX])).toEqual([
      [DragPhase.Start, 1, 0],
      [DragPhase.Start, 2, 0],
      [DragPhase.Dragging, 2, 2],
      [DragPhase.End, 2, 3],
    ]);
  });

  it("disposes the listener and a tracked drag without End", () => {
    const { element, held } = capturingElement();
    const reports: DragReport[] = [];
    const dispose = onPointerDrag(element, (report) => reports.push(report));
    element.dispatchEvent(pointer("pointerdown", 0, 0));
    dispose();
    element.dispatchEvent(pointer("pointerup", 1, 1));
    element.dispatchEvent(pointer("pointerdown", 0, 0));
    expect(phases(reports)).toEqual([[DragPhase.Start, 0, 0]]);
    expect(held.size).toBe(0);
  });
});

describe("range lane and boundary flag", () => {
  const style = (element: Element | null) => (element as HTMLElement | null)?.style;

  it("places the track and an inverted active stretch of width 0", () => {
    const [end, setEnd] = createSignal(90.6);
    const { container } = render(() => (
      <RangeLane left={16} top={40} width={300} height={8} activeStart={20.4} activeEnd={end()} />
    ));
    const track = style(container.querySelector(".range-lane > .range-lane-track"));
    expect([track?.left, track?.top, track?.width, track?.height]).toEqual(["16px", "40px", "300px", "8px"]);
    const active = style(container.querySelector(".range-lane > .range-lane-active"));
    expect([active?.left, active?.top, active?.width, active?.height]).toEqual(["20px", "40px", "71px", "8px"]);
    setEnd(10);
    expect(active?.width).toBe("0px");
  });

  it("draws line, tab and glyph in order, and only the tab takes the drag until the flag goes", () => {
    const reports: DragReport[] = [];
    const [shown, setShown] = createSignal(true);
    const { container } = render(() => (
      <Show when={shown()}>
        <RangeBoundaryFlag
          x={100}
          side="left"
          glyph="H"
          lineTop={4}
          top={30}
          height={16}
          onDrag={(report) => reports.push(report)}
        />
      </Show>
    ));
    const flag = container.querySelector(".range-boundary-flag");
    expect([...(flag?.children ?? [])].map((child) => child.className)).toEqual([
      "range-boundary-flag-line",
      "range-boundary-flag-tab range-boundary-flag-tab-left",
      "range-boundary-flag-glyph",
    ]);
    const [line, tab, glyph] = [...(flag?.children ?? [])] as HTMLElement[];
    expect([line?.style.left, line?.style.top, line?.style.height]).toEqual(["100px", "4px", "26px"]);
    expect([tab?.style.left, tab?.style.top, tab?.style.width, tab?.style.height]).toEqual([
      "85px",
      "30px",
      "16px",
      "16px",
    ]);
    expect([glyph?.textContent, glyph?.style.left, glyph?.style.top]).toEqual(["H", "92px", "38px"]);

    line?.dispatchEvent(pointer("pointerdown", 0, 0));
    tab?.dispatchEvent(pointer("pointerdown", 0, 0));
    tab?.dispatchEvent(pointer("pointermove", 7, 0));
    setShown(false);
    tab?.dispatchEvent(pointer("pointerup", 9, 0));
    expect(phases(reports)).toEqual([
      [DragPhase.Start, 0, 0],
      [DragPhase.Dragging, 7, 0],
    ]);
  });

  it("hangs a right tab and its glyph right of the line", () => {
    const { container } = render(() => (
      <RangeBoundaryFlag x={100} side="right" glyph="T" lineTop={0} top={30} height={16} onDrag={() => {}} />
    ));
    const tab = style(container.querySelector(".range-boundary-flag-tab-right"));
    const glyph = style(container.querySelector(".range-boundary-flag-glyph"));
    expect([tab?.left, glyph?.left]).toEqual(["100px", "108px"]);
  });
});
