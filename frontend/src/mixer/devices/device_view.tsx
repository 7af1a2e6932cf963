// What the device views share: finding their parameters, the modulation wrapper around each control, a knob
// with its label, the local value a drawing follows while a knob is dragged, the parameter as a drawing sees it,
// the level coming into the device and the pickers. Views take all of it from their block's props.
import { createMemo, createSignal, For, type Accessor, type JSX } from "solid-js";
import { ChoicePicker } from "../../controls/choice_picker";
import { Knob } from "../../controls/knob";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import type { EditPhase } from "../../controls/number/drag_scale";
import { clampIndex, numberValue } from "../../modulation/control_value";
import { useMeterBallistics } from "../meters/meter_ballistics";
import type { ParamSetting } from "./device_view_model";
import { knobSettings, type ParamWiring, type PickParam, type QuantityParam } from "./param_wiring";
import type { DeviceParam } from "../../stores/document/model";
import "./device_view.css";

// The block shows a view only when its parameters are all there with the right kind; a miss is a fault.
function findParam(params: readonly DeviceParam[], id: string, kind: DeviceParam["kind"]): DeviceParam {
  const param = params.find((candidate) => candidate.id === id && candidate.kind === kind);
  if (!param) throw new Error(`The device has no ${kind} parameter "${id}"`);
  return param;
}

export function findQuantity(params: readonly DeviceParam[], id: string): QuantityParam {
  return findParam(params, id, "quantity") as QuantityParam;
}

export function findPick(params: readonly DeviceParam[], id: string): PickParam {
  return findParam(params, id, "pick") as PickParam;
}

// The classes a view gives its controls: the modulation wrapper, the control holding it and its label.
export interface ControlClasses {
  knob: string;
  control: string;
  label: string;
}

// The classes a device names after itself: "<name>-device-knob", "-control" and "-label".
export function deviceClasses(name: string): ControlClasses {
  return { knob: `${name}-device-knob`, control: `${name}-device-control`, label: `${name}-device-label` };
}

export interface ParamTargetableProps {
  param: DeviceParam;
  wiring: ParamWiring;
  class: string;
  markClass?: string | undefined;
  children: JSX.Element;
}

// A control inside the modulation wrapper of its parameter: its mark, its terms and the mapping overlay.
export function ParamTargetable(props: ParamTargetableProps) {
  return (
    <ModulationTargetable
      class={props.class}
      markClass={props.markClass}
      terms={() => props.wiring.modulationTerms(props.param)}
      modulatedBy={props.wiring.modulatedBy(props.param)}
      mapping={props.wiring.isMapping()}
      mappingDisabledReason={props.wiring.mappingBlocked(props.param)}
      onMap={() => props.wiring.onMap(props.param)}
    >
      {props.children}
    </ModulationTargetable>
  );
}

export interface DeviceKnobProps {
  param: QuantityParam;
  label: string;
  wiring: ParamWiring;
  classes: ControlClasses;
  // Where a change goes; the wiring's change when absent.
  onChange?: ((value: number, phase: EditPhase) => unknown) | undefined;
  skew?: number | undefined;
  bipolarCenter?: number | undefined;
  // A knob that would change nothing ignores drags.
  disabled?: boolean | undefined;
}

// A labelled knob of one quantity: the driver while modulation drives it, else the document's value.
export function DeviceKnob(props: DeviceKnobProps) {
  const change = (value: number, phase: EditPhase) =>
    props.onChange ? props.onChange(value, phase) : props.wiring.onChange(props.param, value, phase);
  return (
    <div class={props.classes.control}>
      <ParamTargetable param={props.param} wiring={props.wiring} class={props.classes.knob}>
        <Knob
          title={props.label}
          value={numberValue(props.wiring.driven(props.param), props.param.value)}
          settings={knobSettings(props.param)}
          skew={props.skew}
          bipolarCenter={props.bipolarCenter}
          disabled={props.disabled}
          onChange={change}
        />
      </ParamTargetable>
      <span class={props.classes.label}>{props.label}</span>
    </div>
  );
}

// One knob of a device's row: its quantity, its label, and the local value of a drawing that follows it.
export interface KnobControl {
  id: string;
  label: string;
  skew?: number | undefined;
  local?: LocalParam | undefined;
}

export interface DeviceKnobsProps {
  params: readonly DeviceParam[];
  wiring: ParamWiring;
  classes: ControlClasses;
  controls: readonly KnobControl[];
}

// A device's knobs in order, each a labelled knob of its quantity.
export function DeviceKnobs(props: DeviceKnobsProps) {
  return (
    <For each={props.controls}>
      {(control) => (
        <DeviceKnob
          param={findQuantity(props.params, control.id)}
          label={control.label}
          wiring={props.wiring}
          classes={props.classes}
          skew={control.skew}
          onChange={control.local?.onChange}
        />
      )}
    </For>
  );
}

export interface LocalParam {
  // The value the drawing shows: the document's, or the knob's while it leads.
  value: Accessor<number>;
  setting: Accessor<ParamSetting>;
  // Sets the local value, then passes the change on.
  onChange: (value: number, phase: EditPhase) => unknown;
}

// A drawn parameter's local value follows the document and leads it during a drag, so the drawing moves with
// the knob before the document changes. A new document value starts a new local value.
export function createLocalParam(wiring: ParamWiring, param: Accessor<QuantityParam>): LocalParam {
  const documentValue = createMemo(() => param().value);
  const local = createMemo(() => createSignal(documentValue()));
  const value = () => local()[0]();
  const setting = createMemo(
    (): ParamSetting => ({
      value: wiring.driven(param()) ? undefined : value(),
      range: wiring.reach(param(), value()),
    }),
  );
  return {
    value,
    setting,
    onChange: (changed, phase) => {
      local()[1](changed);
      return wiring.onChange(param(), changed, phase);
    },
  };
}

// The level coming into the device as one smoothed reading, the largest of its channels; none while silent.
export function useInputLevel(peaks: Accessor<readonly number[]>): Accessor<number | undefined> {
  const { levels } = useMeterBallistics(() => [Math.max(0, ...peaks())]);
  return () => {
    const level = levels()[0];
    return level !== undefined && level > 0 ? level : undefined;
  };
}

export interface DevicePickerProps {
  param: PickParam;
  wiring: ParamWiring;
  class: string;
  ariaLabel: string;
  icon?: ((index: number) => JSX.Element | undefined) | undefined;
}

// A pick parameter's options; a choice is committed at once.
export function DevicePicker(props: DevicePickerProps) {
  return (
    <ChoicePicker
      class={props.class}
      ariaLabel={props.ariaLabel}
      labels={props.param.labels}
      selected={clampIndex(props.param.value, props.param.labels.length)}
      icon={props.icon}
      onChange={(index) => props.wiring.onChange(props.param, index, "commit")}
    />
  );
}
