import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";
import { initialSnapSetting } from "../../../../src/editors/common/beat_grid_model";
import { BeatRuler } from "../../../../src/editors/common/beat_ruler";
import { BeatToolbar } from "../../../../src/editors/common/beat_toolbar";
import {
  gridStep,
  setSnapSetting,
  snapFloor,
  snapMagnetic,
  snapSetting,
  snapStep,
} from "../../../../src/editors/common/snap_setting";

afterEach(() => {
  cleanup();
  setSnapSetting(initialSnapSetting);
});

const onButtons = () =>
  screen
    .getAllByRole("button")
    .filter((button) => button.classList.contains("on"))
    .map((button) => button.textContent);

describe("BeatToolbar", () => {
  it("starts at 1/4 with snapping on and sets the window's step, triplets and off", () => {
    render(() => <BeatToolbar />);
    expect(screen.getByText("Snap").className).toBe("beat-toolbar-label");
    expect(onButtons()).toEqual(["1/4"]);

    fireEvent.click(screen.getByRole("button", { name: "1/8" }));
    fireEvent.click(screen.getByRole("button", { name: "T" }));
    expect(onButtons()).toEqual(["1/8", "T"]);
    expect(snapStep(false)).toBeCloseTo(1 / 3, 12);
    expect(gridStep()).toBeCloseTo(1 / 3, 12);

    fireEvent.click(screen.getByRole("button", { name: "Off" }));
    expect(onButtons()).toEqual(["Off"]);
    expect(snapSetting()).toEqual({ base: 0.5, triplet: true, off: true });
    expect(gridStep()).toBe(0.5);
    expect(snapStep(false)).toBe(0);
    expect(snapStep(true)).toBeCloseTo(1 / 3, 12);

    // A step button turns snapping back on.
    fireEvent.click(screen.getByRole("button", { name: "1/32" }));
    expect(onButtons()).toEqual(["1/32", "T"]);
    fireEvent.click(screen.getByRole("button", { name: "T" }));
    expect(onButtons()).toEqual(["1/32"]);
  });

  it("is shared by every toolbar of the window", () => {
    render(() => (
      <>
        <BeatToolbar />
        <BeatToolbar />
      </>
    ));
    fireEvent.click(screen.getAllByRole("button", { name: "1/16" })[0] as HTMLElement);
    expect(onButtons()).toEqual(["1/16", "1/16"]);
  });
});

describe("window snapping", () => {
  // At 100 px per beat with 1/4 steps: 2.05 is 5 px from beat 2, 2.09 is 9 px.
  it.each([
    ["on, Shift up", false, false, 2, 2.09, 2],
    ["on, Shift down", false, true, 2.05, 2.09, 2.7],
    ["off, Shift up", true, false, 2.05, 2.09, 2.7],
    ["off, Shift down", true, true, 2, 2.09, 2],
  ])("%s", (_name, off, shift, near, far, floored) => {
    setSnapSetting({ off });
    expect(snapMagnetic(2.05, shift, 100)).toBe(near);
    expect(snapMagnetic(2.09, shift, 100)).toBe(far);
    expect(snapFloor(2.7, shift)).toBe(floored);
  });
});

describe("BeatRuler", () => {
  it("draws a line and a label at each tick's x, bars apart from beats", () => {
    const { container } = render(() => <BeatRuler ticks={[-1, 0, 2]} beatToX={(beat) => 16 + (beat + 4) * 10} />);
    const rows = (selector: string) =>
      [...container.querySelectorAll<HTMLElement>(selector)].map((element) => [
        element.className,
        element.style.left,
        element.textContent,
      ]);
    expect(rows(".beat-ruler-line")).toEqual([
      ["beat-ruler-line beat-ruler-line-sub", "46px", ""],
      ["beat-ruler-line", "56px", ""],
      ["beat-ruler-line beat-ruler-line-sub", "76px", ""],
    ]);
    expect(rows(".beat-ruler-label")).toEqual([
      ["beat-ruler-label beat-ruler-label-sub", "46px", "-1.4"],
      ["beat-ruler-label", "56px", "1"],
      ["beat-ruler-label beat-ruler-label-sub", "76px", "1.3"],
    ]);
  });
});
