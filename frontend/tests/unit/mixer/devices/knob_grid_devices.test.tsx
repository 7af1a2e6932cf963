import { cleanup, render } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";
import { ChorusDevice } from "../../../../src/mixer/devices/chorus_device";
import { DelayDevice } from "../../../../src/mixer/devices/delay_device";
import { FlangerDevice } from "../../../../src/mixer/devices/flanger_device";
import { dragKnob, quantity, readings, wiring } from "./device_view_fixtures";

afterEach(cleanup);

// The dial's angle from its pointer's rotation.
const angleOf = (control: Element) =>
  Number(/rotate\((-?[\d.]+)deg\)/.exec(control.querySelector<SVGElement>(".knob-pointer")!.style.transform)?.[1]);

describe.each([
  {
    name: "chorus",
    View: ChorusDevice,
    ids: ["delay", "depth", "rate", "mix"],
    labels: ["Delay", "Depth", "Rate", "Mix"],
    skew: 1.8,
    container: ".chorus-device > .chorus-device-controls",
  },
  {
    name: "flanger",
    View: FlangerDevice,
    ids: ["delay", "depth", "rate", "feedback", "mix"],
    labels: ["Delay", "Depth", "Rate", "Feedback", "Mix"],
    skew: 2.5,
    container: ".flanger-device > .flanger-device-controls",
  },
  {
    name: "delay",
    View: DelayDevice,
    ids: ["delay", "feedback", "mix"],
    labels: ["Time", "Feedback", "Mix"],
    skew: undefined,
    container: ".delay-device",
  },
])("$name device", ({ name, View, ids, labels, skew, container: holder }) => {
  function show() {
    const wired = wiring();
    // Listed in another order than the view's, every value a quarter of its range.
    const params = [...ids].reverse().map((id) => quantity(id, 25));
    const { container } = render(() => (
      <View params={params} bypassed={false} wiring={wired.wiring} readings={readings()} />
    ));
    const controls = [...container.querySelectorAll(`${holder} > .${name}-device-control`)];
    return { controls, onChange: wired.onChange };
  }

  it("shows its knobs in order, each labelled and in its modulation wrapper", () => {
    const { controls } = show();
    expect(controls.map((control) => control.querySelector(`.${name}-device-label`)?.textContent)).toEqual(labels);
    expect(controls.every((control) => control.querySelector(`.${name}-device-knob.modulation-targetable .knob`))).toBe(
      true,
    );
  });

  it("passes a drag on as the edit of the knob's own parameter", () => {
    const { controls, onChange } = show();
    dragKnob(controls.at(-1)!.querySelector(`.${name}-device-knob`)!, 15);
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "mix" }), expect.any(Number), "commit");
  });

  it("gives short delays more of the dial where the view skews it", () => {
    const { controls } = show();
    const linear = -135 + 270 * 0.25;
    expect(angleOf(controls[1]!)).toBeCloseTo(linear, 3);
    expect(angleOf(controls[0]!)).toBeCloseTo(skew === undefined ? linear : -135 + 270 * 0.25 ** (1 / skew), 3);
  });
});
