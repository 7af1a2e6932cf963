import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChoicePicker } from "../../../src/controls/choice_picker";
import { Fader } from "../../../src/controls/fader";
import { Knob } from "../../../src/controls/knob";
import type { KnobSettings } from "../../../src/controls/knob_model";
import type { ControlValue } from "../../../src/modulation/control_value";
import { createMeterScale } from "../../../src/mixer/meters/meter_scale_model";

afterEach(cleanup);
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const known = (value: number): ControlValue => ({ kind: "known", value });
const source = { key: "modulator:1", name: "LFO", origin: "modulator" as const };

function pointer(target: Element, type: string, clientY: number, shiftKey = false, pointerId = 1) {
  target.dispatchEvent(new PointerEvent(type, { pointerId, clientY, shiftKey, bubbles: true, cancelable: true }));
}

describe("Knob", () => {
  const settings: KnobSettings = { min: 0, max: 100, step: 1 };

  function mountKnob(value: ControlValue, extra: { bipolarCenter?: number; disabled?: boolean } = {}) {
    const changes: [number, string][] = [];
    const [current, setCurrent] = createSignal(value);
    const { container } = render(() => (
      <Knob
        value={current()}
        settings={settings}
        sensitivity={100}
        title="Cutoff"
        {...extra}
        onChange={(changed, phase) => changes.push([changed, phase])}
      />
    ));
    const root = container.querySelector(".knob") as HTMLElement;
    const svg = root.querySelector("svg") as SVGSVGElement;
    const parts = () => Array.from(svg.children, (child) => child.getAttribute("class"));
    const pointerAngle = () => (svg.querySelector(".knob-pointer") as SVGElement).style.transform;
    return { changes, root, svg, parts, pointerAngle, setCurrent };
  }

  it.each([
    {
      case: "known",
      value: known(50),
      extra: {},
      parts: ["knob-track", "knob-body", "knob-arc", "knob-pointer"],
      classes: ["knob"],
    },
    {
      case: "bipolar",
      value: known(50),
      extra: { bipolarCenter: 50 },
      parts: ["knob-track", "knob-body", "knob-arc", "knob-notch", "knob-pointer"],
      classes: ["knob"],
    },
    {
      case: "driven",
      value: { kind: "driven", by: source, range: { min: 60, max: 20 } } as ControlValue,
      extra: {},
      parts: ["knob-track", "knob-body", "knob-driven"],
      classes: ["knob", "driven"],
    },
    {
      case: "read-only and disabled",
      value: { kind: "known", value: 5, readonly: true } as ControlValue,
      extra: { disabled: true },
      parts: ["knob-track", "knob-body", "knob-arc", "knob-pointer"],
      classes: ["knob", "readonly", "disabled"],
    },
    {
      case: "unknown",
      value: { kind: "unknown" } as ControlValue,
      extra: {},
      parts: ["knob-track", "knob-body"],
      classes: ["knob", "unknown"],
    },
  ])("draws a $case knob in order", ({ value, extra, parts, classes }) => {
    const knob = mountKnob(value, extra);
    expect(knob.parts()).toEqual(parts);
    expect(Array.from(knob.root.classList)).toEqual(classes);
  });

  it("draws the driven band between the range's ends and no arc at a bipolar centre", () => {
    const driven = mountKnob({ kind: "driven", by: source, range: { min: 75, max: 25 } });
    expect(driven.svg.querySelectorAll(".knob-driven-notch")).toHaveLength(2);
    // 25 and 75 are -67.5° and 67.5°: 135° of arc, clockwise.
    expect(driven.svg.querySelector(".knob-driven-band")?.getAttribute("d")).toMatch(/A 42 42 0 0 1 /);
    cleanup();
    const centred = mountKnob(known(50), { bipolarCenter: 50 });
    expect(centred.svg.querySelector(".knob-arc")?.getAttribute("d")).toBe("");
    expect(centred.pointerAngle()).toBe("rotate(0deg)");
  });

  it("sends nothing for a press released within 1 px", () => {
    const knob = mountKnob(known(50));
    pointer(knob.svg, "pointerdown", 100);
    pointer(knob.svg, "pointermove", 99.5);
    pointer(knob.svg, "pointerup", 99.5);
    expect(knob.changes).toEqual([]);
  });

  it("moves, commits, then shows the document's value until it confirms the commit", () => {
    const knob = mountKnob(known(50));
    pointer(knob.svg, "pointerdown", 100);
    pointer(knob.svg, "pointermove", 90);
    expect(document.querySelector(".floating-tooltip")?.textContent).toBe("60");
    pointer(knob.svg, "pointerup", 80);
    expect(knob.changes).toEqual([
      [60, "move"],
      [70, "commit"],
    ]);
    expect(document.querySelector(".floating-tooltip")).toBeNull();
    expect(knob.pointerAngle()).toBe("rotate(0deg)");
    knob.setCurrent(known(70));
    expect(knob.pointerAngle()).toBe(`rotate(${-135 + 0.7 * 270}deg)`);
  });

  it("cancels with the known value when the capture is lost", () => {
    const knob = mountKnob(known(50));
    pointer(knob.svg, "pointerdown", 100);
    pointer(knob.svg, "pointermove", 80);
    pointer(knob.svg, "lostpointercapture", 80);
    expect(knob.changes).toEqual([
      [70, "move"],
      [50, "cancel"],
    ]);
  });

  it.each([
    { case: "driven", value: { kind: "driven", by: source } as ControlValue, extra: {} },
    { case: "read-only", value: { kind: "known", value: 5, readonly: true } as ControlValue, extra: {} },
    { case: "disabled", value: known(5), extra: { disabled: true } },
  ])("ignores presses on a $case knob", ({ value, extra }) => {
    const knob = mountKnob(value, extra);
    pointer(knob.svg, "pointerdown", 100);
    pointer(knob.svg, "pointermove", 50);
    pointer(knob.svg, "pointerup", 50);
    expect(knob.changes).toEqual([]);
  });
});

describe("Fader", () => {
  // -60 dB at the bottom, 0 dB a quarter down, +12 dB at the top of a 100 px fader.
  const scale = createMeterScale(
    [
      [-60, 0],
      [0, 0.75],
      [12, 1],
    ],
    [],
  );

  function mountFader(onCommit: (value: number) => unknown = () => undefined, value: ControlValue = known(-6)) {
    const changes: [number, string][] = [];
    const [current, setCurrent] = createSignal(value);
    const { container } = render(() => (
      <Fader
        value={current()}
        range={scale}
        title="Gain"
        snapTo={0}
        snapThreshold={0.25}
        onChange={(changed, phase) => {
          changes.push([changed, phase]);
          return phase === "commit" ? onCommit(changed) : undefined;
        }}
      />
    ));
    const root = container.querySelector(".fader") as HTMLElement;
    vi.spyOn(root, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 20, 100));
    const thumbTop = () => (root.querySelector(".fader-thumb") as HTMLElement | null)?.style.top;
    return { changes, root, thumbTop, setCurrent };
  }

  it("commits the snap value for a release within the threshold, and the clicked level elsewhere", () => {
    const fader = mountFader();
    pointer(fader.root, "pointerdown", 40);
    pointer(fader.root, "pointermove", 25.2);
    expect(document.querySelector(".floating-tooltip")?.textContent).toBe("0.0 dB");
    pointer(fader.root, "pointerup", 25.2);
    pointer(fader.root, "pointerdown", 20.3);
    pointer(fader.root, "pointerup", 20.3);
    expect(fader.changes).toEqual([
      [-12, "move"],
      [0, "move"],
      [0, "commit"],
      [2.3, "move"],
      [2.3, "commit"],
    ]);
  });

  it("returns to the document's value when the commit fails", async () => {
    const fader = mountFader(() => Promise.reject(new Error("refused")));
    pointer(fader.root, "pointerdown", 25);
    pointer(fader.root, "pointerup", 25);
    expect(fader.thumbTop()).toBe("25%");
    await settle();
    expect(fader.thumbTop()).toBe(`${(1 - scale.dbToRatio(-6)) * 100}%`);
  });

  it("keeps a new drag's value when an earlier commit fails", async () => {
    let fail: (error: unknown) => void = () => {};
    const fader = mountFader(() => new Promise((_, reject) => (fail = reject)));
    pointer(fader.root, "pointerdown", 25);
    pointer(fader.root, "pointerup", 25);
    pointer(fader.root, "pointerdown", 0);
    fail(new Error("refused"));
    await settle();
    expect(fader.thumbTop()).toBe("0%");
  });

  it("cancels with the known value and ignores presses on a driven fader", () => {
    const fader = mountFader();
    pointer(fader.root, "pointerdown", 0);
    pointer(fader.root, "pointercancel", 0);
    expect(fader.changes).toEqual([
      [12, "move"],
      [-6, "cancel"],
    ]);
    fader.setCurrent({ kind: "driven", by: source, range: { min: -60, max: 0 } });
    pointer(fader.root, "pointerdown", 0);
    expect(fader.changes).toHaveLength(2);
    expect(fader.thumbTop()).toBeUndefined();
    const band = fader.root.querySelector(".fader-driven-band") as HTMLElement;
    expect([band.style.top, band.style.height]).toEqual(["25%", "75%"]);
    expect(fader.root.querySelectorAll(".fader-driven-tick")).toHaveLength(2);
  });
});

describe("ChoicePicker", () => {
  function mountPicker(labels: string[], selected: number, icon?: (index: number) => Element | undefined) {
    const picked: number[] = [];
    render(() => (
      <ChoicePicker
        labels={labels}
        selected={selected}
        ariaLabel="Mode"
        icon={icon}
        onChange={(index) => picked.push(index)}
      />
    ));
    return { picked, group: screen.getByRole("radiogroup"), options: screen.queryAllByRole("radio") };
  }

  it("marks the selected option and draws icons where given", () => {
    const icon = (index: number) => (index === 1 ? document.createElement("i") : undefined);
    const { options, group, picked } = mountPicker(["Low", "High"], 1, icon);
    expect(group.getAttribute("aria-label")).toBe("Mode");
    expect(options.map((option) => [option.getAttribute("aria-checked"), option.tabIndex])).toEqual([
      ["false", -1],
      ["true", 0],
    ]);
    expect(options[0]?.textContent).toBe("Low");
    expect(options[1]?.querySelector("i")).not.toBeNull();
    fireEvent.click(options[0] as HTMLElement);
    expect(picked).toEqual([0]);
  });

  it.each([
    { case: "left from the focused first", focus: 0, key: "ArrowLeft", next: 2 },
    { case: "up from the focused first", focus: 0, key: "ArrowUp", next: 2 },
    { case: "right from the focused last", focus: 2, key: "ArrowRight", next: 0 },
    { case: "down from the focused middle", focus: 1, key: "ArrowDown", next: 2 },
    { case: "right from the selected last", focus: undefined, key: "ArrowRight", next: 0 },
    { case: "left from the selected last", focus: undefined, key: "ArrowLeft", next: 1 },
  ])("moves $case", ({ focus, key, next }) => {
    const { options, group, picked } = mountPicker(["A", "B", "C"], 2);
    if (focus !== undefined) options[focus]?.focus();
    const handled = !fireEvent.keyDown(focus !== undefined ? (options[focus] as HTMLElement) : group, { key });
    expect(handled).toBe(true);
    expect(picked).toEqual([next]);
    expect(document.activeElement).toBe(options[next]);
  });

  it("does nothing for other keys or an empty list", () => {
    const { group, picked } = mountPicker(["A", "B"], 0);
    fireEvent.keyDown(group, { key: "Enter" });
    cleanup();
    const empty = mountPicker([], 0);
    fireEvent.keyDown(empty.group, { key: "ArrowRight" });
    expect([...picked, ...empty.picked]).toEqual([]);
  });
});
