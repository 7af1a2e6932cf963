// The rows of an instance's values for the inputs of the clip it plays: a switch, or a number field with a
// slider where the input has a range; each modulatable, edits stored on the parent clip.
import { createUniqueId, For, Show } from "solid-js";
import type { ClipId, ClipInputId, InputPath, InstanceId, ScalarValue } from "../../backend/protocol/values";
import { useHoverTooltip } from "../../controls/hover_tooltip";
import { createCardPublisher, ExtraDescriptionContext } from "../../controls/marks/card_contexts";
import { ModulationMark } from "../../controls/marks/modulation_mark";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { asDragScale } from "../../controls/number/drag_scale";
import { UnitNumberInput, WholeNumberInput } from "../../controls/number/number_variants";
import { SliderStack } from "../../controls/slider_stack";
import { Toggle } from "../../controls/toggle";
import { isScalarValue } from "../../modulation/clip_model";
import {
  numberValue,
  storedNumber,
  storedSwitch,
  switchValue,
  type ControlValue,
} from "../../modulation/control_value";
import { useMappingTarget } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import { inputDefinition, type InputDefinition } from "../../vocabulary/modulation_rules";
import { committedValue, finiteBound, parameterKind, parameterRange } from "./instance_inspector_model";

interface ParameterRowProps {
  clipId: ClipId;
  instanceId: InstanceId;
  input: ClipInputId;
  definition: InputDefinition;
  description: string;
}

function ParameterRow(props: ParameterRowProps) {
  const clip = useClip(props.clipId);
  const mapping = useMappingTarget(props.clipId);
  const card = createCardPublisher();
  const descriptionId = createUniqueId();
  const target = (): InputPath => ({ type: "instance_input", instance: props.instanceId, input: props.input });
  const kind = () => parameterKind(props.definition.default_value);
  const inputKind = () => {
    const found = kind();
    return found === "switch" ? "bool" : found === "whole" ? "integer" : "decimal";
  };
  const range = () => parameterRange(props.definition);
  const min = () => finiteBound(props.definition.min);
  const max = () => finiteBound(props.definition.max);
  const name = () => props.definition.name;
  const stored = (): ScalarValue => {
    const fallback = props.definition.default_value;
    return clip.selectors.inputValue(target(), isScalarValue(fallback) ? fallback : { type: "decimal", value: 0 });
  };
  const numberShown = (): ControlValue => {
    const found = kind();
    return numberValue(
      clip.selectors.driven(target(), min(), max()),
      storedNumber(found === "whole" ? "integer" : "decimal", stored()),
    );
  };
  const sliderShown = (): ControlValue => {
    const shown = numberShown();
    return shown.kind === "mismatched" ? { kind: "unknown" } : shown;
  };
  const commit = (value: number, phase: string) => {
    if (phase !== "commit") return undefined;
    const found = kind();
    return clip.actions.setInputValue(target(), committedValue(found === "whole" ? "whole" : "decimal", value));
  };
  const labelMark = () => clip.selectors.modulatedBy(target(), { base: kind() === "switch" });

  const tooltip = useHoverTooltip(() => <span class="floating-tooltip-text">{props.description}</span>, {
    delayed: true,
    when: () => props.description !== "",
  });

  return (
    <>
      <p class="instance-inspector-row-label">
        <span class="instance-inspector-row-label-indicator">
          <Show when={labelMark().sources.length > 0}>
            <ModulationMark target={labelMark()} card={card} placement="inline" />
          </Show>
        </span>
        <span
          ref={tooltip.setRef}
          class="instance-inspector-row-label-text"
          onMouseEnter={tooltip.onMouseEnter}
          onMouseLeave={tooltip.onMouseLeave}
        >
          {name()}
          <tooltip.Tooltip />
        </span>
        <span id={descriptionId} hidden>
          {props.description}
        </span>
      </p>
      <ExtraDescriptionContext.Provider value={() => (props.description !== "" ? descriptionId : undefined)}>
        <ModulationTargetable
          card={card}
          class="instance-inspector-row-input"
          terms={() => clip.selectors.modulationTerms(target())}
          modulatedBy={{ sources: [] }}
          mapping={mapping.pending()}
          mappingDisabledReason={mapping.refusal(target(), inputKind())}
          onMap={() => void mapping.map(target(), inputKind())}
        >
          <Show
            when={kind() !== "switch"}
            fallback={
              <Toggle
                ariaLabel={`Instance parameter ${name()}`}
                value={switchValue(clip.selectors.driver(target()), storedSwitch(stored()))}
                onChange={(event) =>
                  clip.actions.setInputValue(target(), {
                    type: "bool",
                    value: (event.currentTarget as HTMLInputElement).checked,
                  })
                }
              />
            }
          >
            <div class="instance-parameter-inputs">
              <Show when={range()}>
                {(bounds) => (
                  <SliderStack
                    class="instance-parameter-slider"
                    value={sliderShown()}
                    min={bounds().min}
                    max={bounds().max}
                    step={kind() === "whole" ? 1 : 0.01}
                    ariaLabel={`Instance parameter slider ${name()}`}
                    publishCard={false}
                    onChange={commit}
                  />
                )}
              </Show>
              <Show
                when={kind() === "whole"}
                fallback={
                  <UnitNumberInput
                    class="instance-parameter-number"
                    unit=""
                    drag={asDragScale(props.definition["drag"])}
                    min={min()}
                    max={max()}
                    ariaLabel={`Instance parameter ${name()}`}
                    value={numberShown()}
                    onChange={commit}
                  />
                }
              >
                <WholeNumberInput
                  class="instance-parameter-number"
                  min={min()}
                  max={max()}
                  ariaLabel={`Instance parameter ${name()}`}
                  value={numberShown()}
                  onChange={commit}
                />
              </Show>
            </div>
          </Show>
        </ModulationTargetable>
      </ExtraDescriptionContext.Provider>
    </>
  );
}

export function InstanceParameters(props: { clipId: ClipId; instanceId: InstanceId; played: Clip | undefined }) {
  const document = useDocument();
  const parameters = () => {
    const parent = document.document.clips[props.clipId];
    const played = props.played;
    if (!parent || !played) return [];
    return played.inputsOrder.flatMap((input) => {
      const path: InputPath = { type: "instance_input", instance: props.instanceId, input };
      const definition = inputDefinition(parent, path, document.document);
      return definition ? [{ input, definition, description: played.inputSettings[input]?.description ?? "" }] : [];
    });
  };
  return (
    <Show when={parameters().length > 0}>
      <h3 class="section-heading">Parameters</h3>
      <For each={parameters()}>
        {(parameter) => (
          <ParameterRow
            clipId={props.clipId}
            instanceId={props.instanceId}
            input={parameter.input}
            definition={parameter.definition}
            description={parameter.description}
          />
        )}
      </For>
    </Show>
  );
}
