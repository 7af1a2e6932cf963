// The inspector of one instance placed in a container clip: the clip it plays, its tempo (inherited, its own
// or taken from a base), its values for the played clip's inputs and the parent's channels its outputs play
// into. Everything it edits is stored on the parent clip.
import { createEffect, createSignal, createUniqueId, For, on, onCleanup, Show } from "solid-js";
import { isUnknownEntityError, sendQuery } from "../../backend/client";
import type { TempoRange } from "../../backend/protocol/answers";
import type { ChannelSource, ClipId, InputPath, InstanceId, ScalarValue } from "../../backend/protocol/values";
import { useHoverTooltip } from "../../controls/hover_tooltip";
import { createCardPublisher, ExtraDescriptionContext } from "../../controls/marks/card_contexts";
import { ModulationMark } from "../../controls/marks/modulation_mark";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { SourceChip } from "../../controls/marks/source_marks";
import { asDragScale } from "../../controls/number/drag_scale";
import { UnitNumberInput, WholeNumberInput } from "../../controls/number/number_variants";
import type { OutputRow } from "../../controls/output_mapping_model";
import { OutputMappingGrid } from "../../controls/output_mapping_grid";
import { SliderStack } from "../../controls/slider_stack";
import { Toggle } from "../../controls/toggle";
import { isScalarValue, modulationEntry } from "../../modulation/clip_model";
import {
  numberValue,
  storedNumber,
  storedSwitch,
  switchValue,
  type ControlValue,
} from "../../modulation/control_value";
import { useMappingTarget } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { useContextValues } from "../../modulation/use_context_values";
import { contextInput, contextName } from "../../stores/document/context_registry";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import { clipDisplayName, instanceClip, instanceClipId } from "../../vocabulary/input_paths";
import { channelName } from "../../vocabulary/labels";
import { inputDefinition, type InputDefinition } from "../../vocabulary/modulation_rules";
import { connectedChannel, outputConnections, setOutputChannel } from "./output_channels";
import "./instance_inspector.css";

export const notReadTitle = "The clip this plays doesn't read Tempo, so what's set here goes unheard";
export const inheritedTitle = "Plays at the Tempo this clip hands down";
export const inheritTitle = "Play at the Tempo this clip hands down again";
export const unresolvedTitle = "This clip's BPM binding doesn't resolve, so it hands down no tempo to start from";
export const setTitle = "Play at a tempo of its own";

// A handed range whose bounds are both finite, or none.
export interface HandedTempo {
  min: number;
  max: number;
}

export function handedTempo(range: TempoRange | null): HandedTempo | null {
  if (!range || range.min_bpm === null || range.max_bpm === null) return null;
  return { min: range.min_bpm, max: range.max_bpm };
}

export type ParameterKind = "switch" | "whole" | "decimal";

export function parameterKind(defaultValue: unknown): ParameterKind {
  if (!isScalarValue(defaultValue)) return "decimal";
  return defaultValue.type === "bool" ? "switch" : defaultValue.type === "integer" ? "whole" : "decimal";
}

const finite = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) ? value : undefined;

// A slider needs both bounds and a span between them.
export function parameterRange(definition: InputDefinition): { min: number; max: number } | undefined {
  const min = finite(definition.min);
  const max = finite(definition.max);
  return min !== undefined && max !== undefined && max > min ? { min, max } : undefined;
}

export function committedValue(kind: "whole" | "decimal", value: number): ScalarValue {
  return kind === "whole" ? { type: "integer", value: Math.round(value) } : { type: "decimal", value };
}

// The rows of the played clip's outputs, then those of the parent's connections from this instance that take
// an output the played clip no longer has.
export function instanceOutputRows(parent: Clip | undefined, instance: InstanceId, played: Clip | undefined): OutputRow[] {
  const order = played?.mixer.channelsOrder ?? [];
  const nameOf = (channel: string) => channelName(played?.mixer.channels[channel]?.name, order.indexOf(channel));
  const outputs = played?.mixer.outputs ?? [];
  const rows: OutputRow[] = outputs.map((output) => ({ id: output, name: nameOf(output) }));
  const seen = new Set(outputs);
  for (const { source } of outputConnections(parent)) {
    if (source.type !== "instance_output" || source.instance !== instance || seen.has(source.output)) continue;
    seen.add(source.output);
    const exists = played !== undefined && Object.hasOwn(played.mixer.channels, source.output);
    rows.push({
      id: source.output,
      name: exists ? `${nameOf(source.output)} (not an output)` : "Missing output",
      missing: true,
    });
  }
  return rows;
}

function logFailure(what: string) {
  return (error: unknown) => console.error(`Could not ${what}:`, error);
}

function RowLabel(props: { text: string; title?: string | undefined }) {
  return (
    <p class="instance-inspector-row-label" title={props.title}>
      <span class="instance-inspector-row-label-indicator" />
      <span class="instance-inspector-row-label-text">{props.text}</span>
    </p>
  );
}

// The answer of the "handed_tempo" query for the parent, asked again when what it follows from changes; only
// the latest request's answer counts, and the last answer stays while a new one is on its way. Undefined
// until the first answer; null when the parent hands down no usable tempo.
function useHandedTempo(clipId: () => ClipId) {
  const document = useDocument();
  const contexts = useContextValues();
  const [handed, setHanded] = createSignal<HandedTempo | null>();
  let latest = 0;
  onCleanup(() => (latest = -1));
  createEffect(
    on([clipId, () => document.clipTimings, () => contexts.tempo()], ([clip]) => {
      const request = ++latest;
      sendQuery({ scope: "project", id: document.project_id, query: { action: "handed_tempo", clip } }).then(
        (answer) => {
          if (request !== latest) return;
          if (answer.type !== "handed_tempo") throw new Error(`expected a handed_tempo response, got ${answer.type}`);
          setHanded(handedTempo(answer.tempo));
        },
        (error: unknown) => {
          if (request !== latest) return;
          // The parent was just removed: it hands nothing down.
          if (isUnknownEntityError(error)) setHanded(null);
          else console.error("Could not ask for the tempo the clip hands down:", error);
        },
      ).catch(logFailure("read the tempo the clip hands down"));
    }),
  );
  return handed;
}

function TempoRows(props: { clipId: ClipId; instanceId: InstanceId }) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const mapping = useMappingTarget(props.clipId);
  const handed = useHandedTempo(() => props.clipId);
  const target = (): InputPath => ({ type: "instance_context", instance: props.instanceId, context: "tempo" });

  const reads = () => {
    const parent = clip.clip();
    const played = parent && instanceClipId(parent, props.instanceId);
    return played !== undefined && (document.clipContexts.get(played)?.needs.includes("tempo") ?? false);
  };
  const own = () => {
    const value = clip.selectors.inputValue(target(), undefined);
    return value?.type === "decimal" ? value.value : undefined;
  };
  const based = () => (modulationEntry(clip.clip(), target())?.base ?? null) !== null;
  const modulated = () => clip.selectors.modulatedBy(target(), { base: false }).sources.length > 0;
  const setOrBased = () => own() !== undefined || based();

  const definition = () => contextInput("tempo");
  const min = () => finite(definition()["min"]);
  const max = () => finite(definition()["max"]);
  const fieldValue = (): ControlValue => {
    const driven = clip.selectors.driven(target(), min(), max());
    if (driven) return numberValue(driven, { kind: "unknown" });
    const value = own();
    if (value === undefined) throw new Error("an unbased instance Tempo shows a field only once set");
    return { kind: "known", value };
  };

  const inherit = () => {
    const withBase = based();
    document.actions
      .transaction("Inherit Tempo", (builder) => {
        builder.clearInstanceContext(props.clipId, props.instanceId, "tempo");
        if (withBase) builder.clearInputBase(props.clipId, target());
      })
      .catch(logFailure("inherit the tempo"));
  };
  const set = () => {
    const range = handed();
    if (!range) throw new Error("Set is enabled only once the clip hands down a tempo");
    clip.actions
      .setInputValue(target(), { type: "decimal", value: (range.min + range.max) / 2 })
      .catch(logFailure("set the instance's tempo"));
  };

  return (
    <Show when={reads() || setOrBased() || modulated()}>
      <h3 class="section-heading">Contexts</h3>
      <RowLabel text="Tempo" title={reads() ? undefined : notReadTitle} />
      <div class="instance-inspector-tempo">
        <ModulationTargetable
          class="instance-inspector-row-input"
          terms={() => clip.selectors.modulationTerms(target())}
          modulatedBy={{ sources: [] }}
          mapping={mapping.pending()}
          mappingDisabledReason={mapping.refusal(target(), "decimal")}
          onMap={() => void mapping.map(target(), "decimal")}
        >
          <Show
            when={setOrBased()}
            fallback={
              <span class="number-input named instance-inspector-tempo-inherited" title={inheritedTitle}>
                <SourceChip origin="context" kind="tempo" name={contextName("tempo")} />
              </span>
            }
          >
            <UnitNumberInput
              unit="bpm"
              precision={1}
              min={min()}
              max={max()}
              drag={asDragScale(definition()["drag"])}
              ariaLabel={contextName("tempo")}
              value={fieldValue()}
              onChange={(value, phase) =>
                phase === "commit" ? clip.actions.setInputValue(target(), { type: "decimal", value }) : undefined
              }
            />
          </Show>
        </ModulationTargetable>
        <Show
          when={setOrBased()}
          fallback={
            <button
              type="button"
              class="instance-inspector-tempo-button"
              disabled={!handed()}
              title={handed() === null ? unresolvedTitle : setTitle}
              onClick={set}
            >
              Set
            </button>
          }
        >
          <button type="button" class="instance-inspector-tempo-button" title={inheritTitle} onClick={inherit}>
            Inherit
          </button>
        </Show>
      </div>
    </Show>
  );
}

function ParameterRow(props: { clipId: ClipId; instanceId: InstanceId; input: string; definition: InputDefinition; description: string }) {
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
  const min = () => finite(props.definition.min);
  const max = () => finite(props.definition.max);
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

function ClipRow(props: { played: Clip | undefined }) {
  const descriptionId = createUniqueId();
  const description = () => props.played?.description ?? "";
  const tooltip = useHoverTooltip(() => <span class="floating-tooltip-text">{description()}</span>, {
    delayed: true,
    when: () => description() !== "",
  });
  return (
    <>
      <RowLabel text="Clip" />
      <span class="instance-inspector-row-value">
        <span
          ref={tooltip.setRef}
          class="instance-inspector-clip-name"
          aria-describedby={description() !== "" ? descriptionId : undefined}
          onMouseEnter={tooltip.onMouseEnter}
          onMouseLeave={tooltip.onMouseLeave}
        >
          {props.played ? clipDisplayName(props.played) : "Unknown"}
          <tooltip.Tooltip />
        </span>
        <Show when={description() !== ""}>
          <span id={descriptionId} hidden>
            {description()}
          </span>
        </Show>
      </span>
    </>
  );
}

export function InstanceInspector(props: { clipId: ClipId; instanceId: InstanceId }) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const played = () => {
    const parent = clip.clip();
    return parent && instanceClip(parent, props.instanceId, document.document);
  };
  const source = (output: string): ChannelSource => ({ type: "instance_output", instance: props.instanceId, output });
  const channels = () => {
    const mixer = clip.clip()?.mixer;
    return (mixer?.channelsOrder ?? []).map((id, index) => ({ id, name: channelName(mixer?.channels[id]?.name, index) }));
  };

  return (
    <div class="instance-inspector">
      <ClipRow played={played()} />
      <TempoRows clipId={props.clipId} instanceId={props.instanceId} />
      <InstanceParameters clipId={props.clipId} instanceId={props.instanceId} played={played()} />
      <h3 class="section-heading">Outputs</h3>
      <div class="output-mapping-container">
        <OutputMappingGrid
          outputs={instanceOutputRows(clip.clip(), props.instanceId, played())}
          channels={channels()}
          getMappedChannel={(output) => connectedChannel(clip.clip(), source(output))}
          onChange={(output, channel) => {
            const current = connectedChannel(clip.clip(), source(output));
            setOutputChannel(document.actions, props.clipId, source(output), current, channel).catch(
              logFailure("change the output channel"),
            );
          }}
        />
      </div>
    </div>
  );
}
