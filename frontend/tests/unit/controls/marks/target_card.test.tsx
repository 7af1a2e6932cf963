import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal, Show } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  CardPublisherContext,
  createCardPublisher,
  ExtraDescriptionContext,
  ModulationTermsContext,
} from "../../../../src/controls/marks/card_contexts";
import { cardParts, defaultCardFormat } from "../../../../src/controls/marks/card_model";
import { TargetCard } from "../../../../src/controls/marks/target_card";
import { useDriverCard, type DriverCardOptions } from "../../../../src/controls/marks/use_driver_card";
import type { ModulationTerm } from "../../../../src/modulation/clip_model";
import type { ControlValue, SourceInfo } from "../../../../src/modulation/control_value";

afterEach(cleanup);

const lfo: SourceInfo = { key: "modulator:m1", name: "LFO 1", origin: "modulator", kind: "lfo" };
const lfoTerm: ModulationTerm = { op: "+", by: lfo, depth: "+0.5" };
const speed = (open?: () => void): SourceInfo => ({
  key: "input:speed",
  name: "Speed",
  origin: "input",
  kind: "decimal_input",
  ...(open ? { open } : {}),
});
const drivenBySpeed = (open?: () => void): ControlValue => ({
  kind: "driven",
  by: speed(open),
  range: { min: 0, max: 1 },
});

interface SliderProps {
  value: ControlValue;
  options?: DriverCardOptions;
  onClick?: () => void;
}

function Slider(props: SliderProps) {
  const card = useDriverCard(() => props.value, props.options);
  return (
    <>
      <div role="slider" ref={card.setRef} aria-describedby={card.describedBy()} onClick={() => props.onClick?.()} />
      <card.Card />
    </>
  );
}

function renderSlider(props: SliderProps, terms: ModulationTerm[] = [], extra?: string) {
  render(() => (
    <ExtraDescriptionContext.Provider value={() => extra}>
      <ModulationTermsContext.Provider value={() => terms}>
        <Slider {...props} />
      </ModulationTermsContext.Provider>
    </ExtraDescriptionContext.Provider>
  ));
  return screen.getByRole("slider");
}

const description = (slider: HTMLElement) =>
  (slider.getAttribute("aria-describedby") ?? "")
    .split(" ")
    .map((id) => document.getElementById(id)?.textContent)
    .filter((text) => text !== undefined);
const cards = () => [...document.querySelectorAll(".floating-tooltip .target-card")];

describe("useDriverCard", () => {
  it("describes a driven, modulated control and shows its card at once on hover", () => {
    const slider = renderSlider({ value: drivenBySpeed(() => {}) }, [lfoTerm]);
    expect(description(slider)).toEqual([
      "Driven by Speed: 0 – 1 — Modulated by LFO 1 +0.5 — " +
        "Speed is an input: set from outside while the music plays. — Click to open",
    ]);
    fireEvent.pointerEnter(slider);
    const [card] = cards();
    expect(card).toBeDefined();
    const rows = [...card!.querySelectorAll(".target-card-source")].map((row) =>
      [...row.children].map((cell) => cell.textContent),
    );
    expect(rows).toEqual([
      ["=", "Speed", "0 – 1"],
      ["+", "LFO 1", "+0.5"],
    ]);
    expect(card!.querySelector(".target-card-explanation")?.textContent).toBe(
      "Speed is an input: set from outside while the music plays.",
    );
    fireEvent.pointerLeave(slider);
    expect(cards()).toEqual([]);
    fireEvent.pointerEnter(slider);
    fireEvent.pointerDown(slider);
    expect(cards()).toEqual([]);
  });

  it("offers no opening hint where the window can't open sources", () => {
    const slider = renderSlider({ value: drivenBySpeed() });
    expect(description(slider)[0]).toBe(
      "Driven by Speed: 0 – 1 — Speed is an input: set from outside while the music plays.",
    );
  });

  it("has no card for a mismatched control, even a modulated one", () => {
    const slider = renderSlider({ value: { kind: "mismatched", stored: "3.0", problem: "p" } }, [lfoTerm]);
    expect(slider.hasAttribute("aria-describedby")).toBe(false);
    fireEvent.pointerEnter(slider);
    expect(cards()).toEqual([]);
  });

  it("adds the surrounding identifier before its own, and keeps only that without a card", () => {
    const slider = renderSlider({ value: { kind: "known", value: 0.5 } }, [lfoTerm], "row-label");
    const ids = slider.getAttribute("aria-describedby")!.split(" ");
    expect(ids).toHaveLength(2);
    expect(ids[0]).toBe("row-label");
    expect(document.getElementById(ids[1]!)?.textContent).toBe("Modulated by LFO 1 +0.5");
    cleanup();
    const plain = renderSlider({ value: { kind: "known", value: 0.5 } }, [], "row-label");
    expect(plain.getAttribute("aria-describedby")).toBe("row-label");
  });

  it("opens the driver on a click that began on the control, and lets other clicks through", () => {
    const openSpeed = vi.fn();
    const onClick = vi.fn();
    const slider = renderSlider({ value: drivenBySpeed(openSpeed), onClick });
    fireEvent.click(slider);
    expect([openSpeed.mock.calls.length, onClick.mock.calls.length]).toEqual([0, 1]);
    fireEvent.pointerDown(slider);
    fireEvent.click(slider);
    expect([openSpeed.mock.calls.length, onClick.mock.calls.length]).toEqual([1, 1]);
    // Once per press.
    fireEvent.click(slider);
    expect([openSpeed.mock.calls.length, onClick.mock.calls.length]).toEqual([1, 2]);
  });

  it("publishes its parts, gives way to a later control, and clears only its own", () => {
    const publisher = createCardPublisher();
    const [first, setFirst] = createSignal(true);
    const [second, setSecond] = createSignal(false);
    render(() => (
      <CardPublisherContext.Provider value={publisher}>
        <ModulationTermsContext.Provider value={() => [lfoTerm]}>
          <Show when={first()}>
            <Slider value={{ kind: "known", value: 1 }} />
          </Show>
          <Show when={second()}>
            <Slider value={{ kind: "known", value: 2 }} />
          </Show>
          <Slider value={{ kind: "known", value: 3 }} options={{ publish: false }} />
        </ModulationTermsContext.Provider>
      </CardPublisherContext.Provider>
    ));
    expect(publisher.parts()?.base).toBe("1");
    setSecond(true);
    expect(publisher.parts()?.base).toBe("2");
    setFirst(false);
    expect(publisher.parts()?.base).toBe("2");
    setSecond(false);
    expect(publisher.parts()).toBeUndefined();
  });
});

describe("TargetCard", () => {
  const gate: SourceInfo = { key: "input:gate", name: "Gate", origin: "input", kind: "bool_input" };
  const parts = cardParts(drivenBySpeed(), [lfoTerm, { op: "and", by: gate }], {
    title: "Rate",
    format: defaultCardFormat,
  })!;

  it("dims the rows of unlit sources and explains only the lit ones", () => {
    render(() => <TargetCard parts={parts} lit={["modulator:m1", "input:gate"]} />);
    const rows = [...document.querySelectorAll(".target-card-source")];
    expect(rows.map((row) => row.classList.contains("target-card-dim"))).toEqual([true, false, false]);
    expect(document.querySelector(".target-card-title")?.textContent).toBe("Rate");
    expect(document.querySelector(".target-card-explanation")?.textContent).toBe(
      "Gate is an input: set from outside while the music plays.",
    );
  });

  it("lights every source without lit keys", () => {
    render(() => <TargetCard parts={parts} />);
    expect(document.querySelectorAll(".target-card-dim")).toHaveLength(0);
    expect(document.querySelector(".target-card-explanation")?.textContent).toBe(
      "Speed and Gate are inputs: set from outside while the music plays.",
    );
  });
});
