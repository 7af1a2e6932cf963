import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useHoverTooltip } from "../../../src/controls/hover_tooltip";

// The warm window is the module's, for every tooltip of the window, and measured on the clock: one fake
// clock for the file keeps that time running on from case to case, and each case starts once the tooltips
// of the one before have long cooled.
beforeAll(() => {
  vi.useFakeTimers();
});
beforeEach(() => {
  vi.advanceTimersByTime(1000);
});
afterEach(() => {
  cleanup();
});
afterAll(() => {
  vi.useRealTimers();
});

function Anchored(props: { name: string; delayed?: boolean; when?: () => boolean }) {
  const tooltip = useHoverTooltip(() => `${props.name} tip`, {
    delayed: props.delayed ?? true,
    ...(props.when ? { when: props.when } : {}),
  });
  return (
    <>
      <button
        ref={tooltip.setRef}
        onMouseEnter={tooltip.onMouseEnter}
        onMouseMove={tooltip.onMouseMove}
        onMouseLeave={tooltip.onMouseLeave}
      >
        {props.name}
      </button>
      <tooltip.Tooltip />
    </>
  );
}

const tips = () => [...document.querySelectorAll(".floating-tooltip")].map((tip) => tip.textContent);

describe("useHoverTooltip", () => {
  it("opens a second delayed tooltip at once within the warm window and makes a later one wait", () => {
    render(() => (
      <>
        <Anchored name="one" />
        <Anchored name="two" />
        <Anchored name="three" />
      </>
    ));
    const [one, two, three] = ["one", "two", "three"].map((name) => screen.getByRole("button", { name }));
    fireEvent.mouseEnter(one!);
    vi.advanceTimersByTime(499);
    expect(tips()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(tips()).toEqual(["one tip"]);

    fireEvent.mouseLeave(one!);
    vi.advanceTimersByTime(299);
    fireEvent.mouseEnter(two!);
    expect(tips()).toEqual(["two tip"]);

    fireEvent.mouseLeave(two!);
    vi.advanceTimersByTime(300);
    fireEvent.mouseEnter(three!);
    expect(tips()).toEqual([]);
    vi.advanceTimersByTime(500);
    expect(tips()).toEqual(["three tip"]);
    fireEvent.mouseLeave(three!);
  });

  it("shows an undelayed tooltip at once, and cancels a pending one when the pointer leaves", () => {
    render(() => (
      <>
        <Anchored name="quick" delayed={false} />
        <Anchored name="slow" />
      </>
    ));
    const quick = screen.getByRole("button", { name: "quick" });
    fireEvent.mouseEnter(quick);
    expect(tips()).toEqual(["quick tip"]);
    fireEvent.mouseLeave(quick);
    expect(tips()).toEqual([]);

    // An undelayed tooltip does not warm the delayed ones.
    const slow = screen.getByRole("button", { name: "slow" });
    fireEvent.mouseEnter(slow);
    fireEvent.mouseLeave(slow);
    vi.advanceTimersByTime(1000);
    expect(tips()).toEqual([]);
  });

  it("neither shows nor warms others while its condition fails", () => {
    render(() => (
      <>
        <Anchored name="off" when={() => false} />
        <Anchored name="next" />
      </>
    ));
    const off = screen.getByRole("button", { name: "off" });
    fireEvent.mouseEnter(off);
    vi.advanceTimersByTime(500);
    expect(tips()).toEqual([]);
    fireEvent.mouseLeave(off);
    fireEvent.mouseEnter(screen.getByRole("button", { name: "next" }));
    expect(tips()).toEqual([]);
    vi.advanceTimersByTime(500);
    expect(tips()).toEqual(["next tip"]);
  });
});
