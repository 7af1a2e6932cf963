// What a device view needs of each parameter beyond its value: how modulation drives and reaches it, whether a
// pending mapping may land on it, and where its changes go. The block makes one wiring per device; views only
// read it.
import type { ChannelId, ClipId, InputPath, StepId } from "../../backend/protocol/values";
import type { KnobSettings } from "../../controls/knob_model";
import type { EditPhase } from "../../controls/number/drag_scale";
import type { ModulationTerm } from "../../modulation/clip_model";
import type { Driven, ValueRange } from "../../modulation/control_value";
import { useMappingTarget, useModulationMapping } from "../../modulation/mapping";
import { useClip, type ModulatedBy } from "../../modulation/use_clip";
import type { DeviceParam } from "../../stores/document/model";
import { choiceRefusalText } from "../../vocabulary/modulation_rules";
import { quantityFormat } from "../../vocabulary/value_formats";
import { paramBounds, paramValueType } from "../device_params";
import type { DeviceReadings } from "./device_readings";

export type QuantityParam = Extract<DeviceParam, { kind: "quantity" }>;
export type PickParam = Extract<DeviceParam, { kind: "pick" }>;

export type ParamChange = (param: DeviceParam, value: number, phase: EditPhase) => unknown;

export interface ParamWiring {
  modulatedBy(param: DeviceParam): ModulatedBy;
  modulationTerms(param: DeviceParam): ModulationTerm[];
  driven(param: DeviceParam): Driven | undefined;
  reach(param: DeviceParam, value: number): ValueRange | undefined;
  isMapping(): boolean;
  mappingBlocked(param: DeviceParam): string | undefined;
  onMap(param: DeviceParam): void;
  onChange: ParamChange;
}

// The props every device view takes from its block.
export interface DeviceViewProps {
  params: DeviceParam[];
  bypassed: boolean;
  wiring: ParamWiring;
  readings: DeviceReadings;
}

export function knobSettings(param: QuantityParam): KnobSettings {
  return {
    min: param.min,
    max: param.max,
    step: param.drag.interval,
    format: quantityFormat(param.format),
    taper: param.modulationShape,
  };
}

export interface ParamWiringOptions {
  clip: () => ClipId;
  channel: () => ChannelId;
  step: () => StepId;
  onParamChange: ParamChange;
}

// Must be called inside the window's document context and a modulation mapping context.
export function createParamWiring(options: ParamWiringOptions): ParamWiring {
  const clip = useClip(options.clip());
  const mapping = useModulationMapping();
  const target = useMappingTarget(options.clip());
  const path = (param: DeviceParam): InputPath => ({
    type: "device_param",
    channel: options.channel(),
    step: options.step(),
    param: param.id,
  });
  const pending = () => {
    const state = mapping.mappingState();
    return state && state.clipId === options.clip() ? state : undefined;
  };

  return {
    modulatedBy: (param) => clip.selectors.modulatedBy(path(param)),
    modulationTerms: (param) => clip.selectors.modulationTerms(path(param)),
    driven: (param) => {
      const { min, max } = paramBounds(param);
      return clip.selectors.driven(path(param), min, max);
    },
    reach: (param, value) => {
      const { min, max } = paramBounds(param);
      return clip.selectors.reachableRange(path(param), value, min, max);
    },
    // A bool source can't drive any device parameter, so its mapping marks none of them.
    isMapping: () => {
      const state = pending();
      return state !== undefined && state.sourceKind !== "bool";
    },
    mappingBlocked: (param) => {
      if (param.kind === "pick" && pending()?.kind === "additive") return choiceRefusalText;
      return target.refusal(path(param), paramValueType(param));
    },
    onMap: (param) => void target.map(path(param), paramValueType(param)),
    onChange: (param, value, phase) => options.onParamChange(param, value, phase),
  };
}
