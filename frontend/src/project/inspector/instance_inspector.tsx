// The inspector of one instance placed in a container clip: the clip it plays, its tempo (inherited, its own
// or taken from a base), its values for the played clip's inputs and the parent's channels its outputs play
// into. Everything it edits is stored on the parent clip.
import { createEffect, createSignal, createUniqueId, on, onCleanup, Show } from "solid-js";
import { isUnknownEntityError, queryExpecting } from "../../backend/client";
import type { ChannelSource, ClipId, InputPath, InstanceId } from "../../backend/protocol/values";
import { useHoverTooltip } from "../../controls/hover_tooltip";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { SourceChip } from "../../controls/marks/source_marks";
import { asDragScale } from "../../controls/number/drag_scale";
import { UnitNumberInput } from "../../controls/number/number_variants";
import { OutputMappingGrid } from "../../controls/output_mapping_grid";
import { modulationEntry } from "../../modulation/clip_model";
import { numberValue, type ControlValue } from "../../modulation/control_value";
import { useMappingTarget } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { useContextValues } from "../../modulation/use_context_values";
import { contextInput, contextName } from "../../stores/document/context_registry";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import { clipDisplayName, instanceClip, instanceClipId } from "../../vocabulary/input_paths";
import { channelName } from "../../vocabulary/labels";
import {
  finiteBound,
  handedTempo,
  inheritedTitle,
  inheritTitle,
  instanceOutputRows,
  notReadTitle,
  setTitle,
  unresolvedTitle,
  type HandedTempo,
} from "./instance_inspector_model";
import { InstanceParameters } from "./instance_parameters";
import { connectedChannel, setOutputChannel } from "./output_channels";
import "./instance_inspector.css";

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
      const query = { scope: "project", id: document.project_id, query: { action: "handed_tempo", clip } } as const;
      queryExpecting(query, "handed_tempo").then(
        (answer) => {
          if (request === latest) setHanded(handedTempo(answer.tempo));
        },
        (error: unknown) => {
          if (request !== latest) return;
          // The parent was just removed: it hands nothing down.
          if (isUnknownEntityError(error)) setHanded(null);
          else console.error("Could not ask for the tempo the clip hands down:", error);
        },
      );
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
  const min = () => finiteBound(definition()["min"]);
  const max = () => finiteBound(definition()["max"]);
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
    return (mixer?.channelsOrder ?? []).map((id, index) => ({
      id,
      name: channelName(mixer?.channels[id]?.name, index),
    }));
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
