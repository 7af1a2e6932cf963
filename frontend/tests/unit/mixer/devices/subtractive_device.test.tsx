import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, describe, expect, it } from "vitest";
import { filterModeIcons, SubtractiveDevice, waveformIcons } from "../../../../src/mixer/devices/subtractive_device";
import { dragKnob, pick, quantity, readings, wiring } from "./device_view_fixtures";

afterEach(cleanup);

const waveforms = ["Sine", "Saw", "Square", "Triangle", "Noise"];
const modes = ["Low-pass", "High-pass", "Band-pass", "Notch", "Peak"];
const quantities = [
  "attack",
  "decay",
  "sustain",
  "release",
  "gain",
  "pulse_width",
  "cutoff",
  "resonance",
  "filter_env_amount",
  "filter_attack",
  "filter_decay",
  "filter_sustain",
  "filter_release",
];

function show(waveform = 1, waveformLabels = waveforms) {
  const wired = wiring();
  const params = (osc: number) => [
    pick("osc_kind", osc, waveformLabels),
    pick("filter_mode", 0.4, modes),
    ...quantities.map((id) => quantity(id, id === "filter_env_amount" ? 0 : 50, { min: -100, max: 100 })),
  ];
  const [waveformValue, setWaveform] = createSignal(waveform);
  const { container } = render(() => (
    <SubtractiveDevice
      params={params(waveformValue())}
      bypassed={false}
      wiring={wired.wiring}
      readings={readings()}
    />
  ));
  const cell = (label: string) =>
    [...container.querySelectorAll(".subtractive-device-knob-cell")].find(
      (candidate) => candidate.querySelector(".subtractive-device-knob-label")?.textContent === label,
    )!;
  return { container, cell, setWaveform, onChange: wired.onChange };
}

describe("subtractive device", () => {
  it("lays out oscillator and filter, then the two envelopes, each row headed and its controls in order", () => {
    const { container } = show();
    const columns = [...container.querySelectorAll(".subtractive-device > .subtractive-device-column")];
    const rows = columns.map((column) =>
      [...column.querySelectorAll(":scope > .subtractive-device-row")].map((row) => ({
        heading: row.querySelector("h4.subtractive-device-row-heading")?.textContent,
        border: row.classList.contains("subtractive-device-row-border"),
        labels: [...row.querySelectorAll(".subtractive-device-row-content .subtractive-device-knob-label")].map(
          (label) => label.textContent,
        ),
      })),
    );
    expect(rows).toEqual([
      [
        { heading: "Oscillator", border: true, labels: ["Waveform", "P. Width"] },
        { heading: "Filter", border: false, labels: ["Mode", "Cutoff", "Res."] },
      ],
      [
        { heading: "Amp Envelope", border: true, labels: ["Gain", "Atk", "Dcy", "Sus", "Rel"] },
        { heading: "Filter Envelope", border: false, labels: ["Amount", "Atk", "Dcy", "Sus", "Rel"] },
      ],
    ]);
    const inline = container.querySelectorAll(".subtractive-device-knobs-inline > .subtractive-device-knob-cell");
    expect(inline).toHaveLength(2);
    expect(container.querySelectorAll(".subtractive-device-adsr-row > .subtractive-device-knob-cell")).toHaveLength(8);
  });

  it("wires every knob to its own parameter, the amount turning both ways from its centre", () => {
    const { container, cell, onChange } = show();
    const envelopes = [...container.querySelectorAll(".subtractive-device-adsr-row")];
    const ids: string[] = [];
    for (const knob of [
      cell("Cutoff"),
      cell("Res."),
      cell("Gain"),
      ...envelopes.flatMap((row) => [...row.children]),
      cell("Amount"),
    ]) {
      dragKnob(knob.querySelector(".subtractive-device-knob.modulation-targetable")!, 10);
      ids.push(onChange.mock.lastCall![0].id);
    }
    expect(ids).toEqual([
      "cutoff",
      "resonance",
      "gain",
      "attack",
      "decay",
      "sustain",
      "release",
      "filter_attack",
      "filter_decay",
      "filter_sustain",
      "filter_release",
      "filter_env_amount",
    ]);
    expect(cell("Amount").querySelector(".knob-notch")).not.toBeNull();
    expect(cell("Gain").querySelector(".knob-notch")).toBeNull();
  });

  it("draws each option's icon, the label for an index without one, and commits a choice", () => {
    const { onChange } = show();
    const paths = (name: string) =>
      [...screen.getByRole("radiogroup", { name }).querySelectorAll("[role=radio]")].map(
        (option) => option.querySelector("svg path")?.getAttribute("d") ?? option.textContent,
      );
    expect(paths("Waveform")).toEqual([...waveformIcons]);
    expect(paths("Mode")).toEqual([...filterModeIcons, "Peak"]);
    expect(screen.getByRole("radiogroup", { name: "Mode" }).classList.contains("subtractive-device-icon-row")).toBe(
      true,
    );
    expect(screen.getByRole("radio", { name: "Low-pass" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("radio", { name: "Triangle" }));
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "osc_kind" }), 3, "commit");
    fireEvent.click(screen.getByRole("radio", { name: "Notch" }));
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "filter_mode" }), 3, "commit");
  });

  it("dims the pulse width and ignores its drags until the waveform is the square", () => {
    const { cell, setWaveform, onChange } = show(1);
    const pulse = () => cell("P. Width");
    expect(pulse().classList.contains("subtractive-device-inert")).toBe(true);
    expect(pulse().querySelector(".knob")!.getAttribute("aria-disabled")).toBe("true");
    dragKnob(pulse().querySelector(".subtractive-device-knob")!, 20);
    expect(onChange).not.toHaveBeenCalled();

    setWaveform(2);
    expect(pulse().classList.contains("subtractive-device-inert")).toBe(false);
    expect(pulse().querySelector(".knob")!.getAttribute("aria-disabled")).toBeNull();
    dragKnob(pulse().querySelector(".subtractive-device-knob")!, 20);
    expect(onChange).toHaveBeenLastCalledWith(
      expect.objectContaining({ id: "pulse_width" }),
      expect.any(Number),
      "commit",
    );
  });

  it("never dims the pulse width of a waveform without labels", () => {
    const { cell } = show(1, []);
    expect(cell("P. Width").classList.contains("subtractive-device-inert")).toBe(false);
  });
});
