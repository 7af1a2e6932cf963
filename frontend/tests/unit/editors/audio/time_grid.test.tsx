import { cleanup, render } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { TimeGrid } from "../../../../src/editors/audio/time_grid";
import { type FakeResizeObservers, installFakeResizeObservers } from "../../../support/resize_observers";

let observers: FakeResizeObservers;
beforeEach(() => {
  observers = installFakeResizeObservers();
});
afterEach(() => {
  cleanup();
  observers.uninstall();
});

describe("TimeGrid", () => {
  it("draws lines for every tick and labels for the main ones once measured, none for duration 0", () => {
    const [duration, setDuration] = createSignal(10);
    const { container, unmount } = render(() => <TimeGrid position={0} duration={duration()} />);
    const grid = container.querySelector("svg.time-grid")!;
    expect(grid.querySelectorAll("line")).toHaveLength(0);

    observers.resize(grid, 600.3, 24);
    const lines = [...grid.querySelectorAll("line.time-grid-line")];
    expect(lines.map((line) => [line.getAttribute("x1"), line.getAttribute("y1"), line.getAttribute("y2")])).toEqual(
      [0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600].map((x) => [String(x), x % 120 === 0 ? "0" : "50%", "100%"]),
    );
    const labels = [...grid.querySelectorAll("text.time-grid-label")];
    expect(labels.map((label) => label.textContent)).toEqual(["0s", "2s", "4s", "6s", "8s", "10s"]);
    expect([labels[1]!.getAttribute("x"), labels[1]!.getAttribute("y"), labels[1]!.getAttribute("dy")]).toEqual([
      "126",
      "100%",
      "-4",
    ]);

    setDuration(0);
    expect(grid.querySelectorAll("line, text")).toHaveLength(0);
    unmount();
    expect(observers.active).toBe(0);
  });
});
