// The inspector section of a modulator: its name and, for an LFO or a random modulator, its settings.
import { Match, Show, Switch } from "solid-js";
import type { ClipId, InputPath, ModulatorId, ScalarValue } from "../../backend/protocol/values";
import { asDragScale } from "../../controls/number/drag_scale";
import { HertzInput } from "../../controls/number/number_variants";
import { TextField } from "../../controls/text_field";
import { Toggle } from "../../controls/toggle";
import { MODULATOR_PARAM_IDS } from "../../mixer/device_params";
import { knownOrUnknown } from "../../modulation/control_value";
import { useClip } from "../../modulation/use_clip";
import { usePatch } from "../../modulation/use_patch";
import { isRecord } from "../../platform/narrow";
import { useDocument } from "../../stores/document/document_context";
import { contentType, modulatorName, modulatorParamLabel, sameKindIndex } from "../../vocabulary/labels";
import { enteredName } from "./clip_settings";
import "./modulator_inspector.css";

interface FrequencyRange {
  min: number;
  max: number;
  drag: unknown;
}

// The number descriptor of the modulator's frequency parameter, as its `params` list declares it.
function frequencyRange(params: unknown): FrequencyRange | undefined {
  if (!Array.isArray(params)) return undefined;
  for (const param of params as unknown[]) {
    if (!isRecord(param) || param["id"] !== MODULATOR_PARAM_IDS.lfo.frequency) continue;
    const number = param["number"];
    if (isRecord(number) && typeof number["min"] === "number" && typeof number["max"] === "number") {
      return { min: number["min"], max: number["max"], drag: number["drag"] };
    }
  }
  return undefined;
}

function ModulatorParams(props: { clipId: ClipId; modulatorId: ModulatorId; type: "lfo" | "random" }) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const patch = usePatch(props.clipId);
  const modulator = () => patch.patch()?.modulators[props.modulatorId];
  const content = (): Record<string, unknown> => {
    const found = modulator()?.content;
    return isRecord(found) ? found : {};
  };
  const target = (param: string): InputPath => ({ type: "modulator_param", modulator: props.modulatorId, param });
  const set = (param: string, value: ScalarValue) => clip.actions.setInputValue(target(param), value);
  const frequency = () => {
    const range = frequencyRange(modulator()?.["params"]);
    if (!range) throw new Error("An LFO declares no number frequency param");
    return range;
  };
  const known = (field: string) => {
    const value = content()[field];
    return typeof value === "number" || typeof value === "boolean"
      ? { kind: "known" as const, value }
      : knownOrUnknown(undefined);
  };
  const ids = MODULATOR_PARAM_IDS.lfo;

  return (
    <div class="modulator-params">
      <label class="modulator-param-row">
        <span class="modulator-param-label">{modulatorParamLabel(props.type, ids.bipolar)}</span>
        <Toggle
          value={known(ids.bipolar)}
          onChange={(event) =>
            set(ids.bipolar, { type: "bool", value: (event.currentTarget as HTMLInputElement).checked })
          }
        />
      </label>
      <Show when={props.type === "lfo"}>
        <label class="modulator-param-row">
          <span class="modulator-param-label">{modulatorParamLabel(props.type, ids.frequency)}</span>
          <HertzInput
            value={known(ids.frequency)}
            min={frequency().min}
            max={frequency().max}
            drag={asDragScale(frequency().drag)}
            onChange={(value, phase) => {
              switch (phase) {
                case "commit":
                  return set(ids.frequency, { type: "decimal", value });
                case "move":
                  return document.previewInputValue(props.clipId, target(ids.frequency), { type: "move", value });
                case "cancel":
                  return document.previewInputValue(props.clipId, target(ids.frequency), { type: "cancel" });
              }
            }}
          />
        </label>
      </Show>
    </div>
  );
}

export function ModulatorInspector(props: { clipId: ClipId; modulatorId: ModulatorId }) {
  const patch = usePatch(props.clipId);
  const modulator = () => patch.patch()?.modulators[props.modulatorId];
  const type = () => contentType(modulator()?.content);
  const name = () => {
    const found = patch.patch();
    const view = modulator();
    if (!found || !view) return "";
    const position = sameKindIndex(found.order, (id) => found.modulators[id]?.content, props.modulatorId);
    return modulatorName(view.name, type(), position);
  };

  return (
    <Show when={modulator()}>
      <div class="modulator-inspector">
        <TextField
          class="modulator-name-input"
          ariaLabel="Modulator name"
          value={name()}
          onCommit={(text) => patch.renameModulator(props.modulatorId, enteredName(text))}
        />
        <Switch>
          <Match when={type() === "lfo"}>
            <ModulatorParams clipId={props.clipId} modulatorId={props.modulatorId} type="lfo" />
          </Match>
          <Match when={type() === "random"}>
            <ModulatorParams clipId={props.clipId} modulatorId={props.modulatorId} type="random" />
          </Match>
        </Switch>
      </div>
    </Show>
  );
}
