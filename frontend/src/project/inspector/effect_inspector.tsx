// The inspector section of an effect: the device's label and a row per parameter, numbers modulatable and
// previewed while dragged, picks chosen from their labels.
import { For, Show } from "solid-js";
import type { ChannelId, ClipId, InputPath, StepId } from "../../backend/protocol/values";
import { createCardPublisher } from "../../controls/marks/card_contexts";
import { ModulationMark } from "../../controls/marks/modulation_mark";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { FormattedNumberInput } from "../../controls/number/number_variants";
import { Picker } from "../../controls/picker";
import { TextField } from "../../controls/text_field";
import { isParamInert, paramBounds, paramScalarValue } from "../../mixer/device_params";
import { clampIndex, numberValue } from "../../modulation/control_value";
import { useMappingTarget } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { useMixer } from "../../modulation/use_mixer";
import { useDocument } from "../../stores/document/document_context";
import type { Device, DeviceParam } from "../../stores/document/model";
import { deviceName } from "../../vocabulary/labels";
import { quantityFormat } from "../../vocabulary/value_formats";
import { enteredName } from "./clip_settings";
import "./effect_inspector.css";

function ParamRow(props: { clipId: ClipId; channelId: ChannelId; step: StepId; device: Device; param: DeviceParam }) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const mapping = useMappingTarget(props.clipId);
  const card = createCardPublisher();
  const target = (): InputPath => ({
    type: "device_param",
    channel: props.channelId,
    step: props.step,
    param: props.param.id,
  });
  const inert = () => isParamInert(props.device.kind, props.device.params, props.param);
  const value = () => {
    const { min, max } = paramBounds(props.param);
    return numberValue(clip.selectors.driven(target(), min, max), props.param.value);
  };
  const labelMark = () => clip.selectors.modulatedBy(target(), { base: props.param.kind === "pick" });

  return (
    <>
      <p classList={{ "effect-param-label": true, "effect-param-inert": inert() }}>
        <span class="effect-param-label-indicator">
          <Show when={labelMark().sources.length > 0}>
            <ModulationMark target={labelMark()} card={card} placement="inline" />
          </Show>
        </span>
        <span class="effect-param-label-text" title={props.param.name}>
          {props.param.name}
        </span>
      </p>
      <Show
        when={props.param.kind === "quantity" ? props.param : undefined}
        fallback={
          <ModulationTargetable
            card={card}
            class="effect-param-input"
            terms={() => clip.selectors.modulationTerms(target())}
            modulatedBy={{ sources: [] }}
            mapping={false}
          >
            <Picker
              class="effect-param-select"
              ariaLabel={props.param.name}
              labels={props.param.kind === "pick" ? props.param.labels : []}
              value={value()}
              onChange={(index) => clip.actions.setInputValue(target(), paramScalarValue(props.param, index))}
            />
          </ModulationTargetable>
        }
      >
        {(quantity) => (
            <ModulationTargetable
              card={card}
              class={inert() ? "effect-param-input effect-param-inert" : "effect-param-input"}
              terms={() => clip.selectors.modulationTerms(target())}
              modulatedBy={{ sources: [] }}
              mapping={mapping.pending()}
              mappingDisabledReason={mapping.refusal(target(), "decimal")}
              onMap={() => void mapping.map(target(), "decimal")}
            >
              <FormattedNumberInput
                format={quantityFormat(quantity().format)}
                min={quantity().min}
                max={quantity().max}
                drag={quantity().drag}
                ariaLabel={quantity().name}
                disabled={inert()}
                value={value()}
                onChange={(next, phase) => {
                  switch (phase) {
                    case "commit":
                      return clip.actions.setInputValue(target(), paramScalarValue(quantity(), next));
                    case "move":
                      return document.previewInputValue(props.clipId, target(), { type: "move", value: next });
                    case "cancel":
                      return document.previewInputValue(props.clipId, target(), { type: "cancel" });
                  }
                }}
              />
            </ModulationTargetable>
        )}
      </Show>
    </>
  );
}

export function EffectInspector(props: { clipId: ClipId; channelId: ChannelId; step: StepId }) {
  const mixer = useMixer(props.clipId);
  const device = () => mixer.selectors.channelDevices(props.channelId).find((found) => found.step === props.step);
  const name = () => {
    const found = device();
    return found ? deviceName(found.label, found.name, found.kind) : "Effect";
  };

  return (
    <div class="effect-inspector">
      <TextField
        class="effect-name-input"
        ariaLabel="Effect name"
        value={name()}
        onCommit={(text) => mixer.actions.setStepLabel(props.channelId, props.step, enteredName(text))}
      />
      <Show when={device() && device()!.params.length > 0 ? device() : undefined}>
        {(found) => (
          <div class="effect-params">
            <h3 class="section-heading">Parameters</h3>
            <For each={found().params}>
              {(param) => (
                <ParamRow
                  clipId={props.clipId}
                  channelId={props.channelId}
                  step={props.step}
                  device={found()}
                  param={param}
                />
              )}
            </For>
          </div>
        )}
      </Show>
    </div>
  );
}
