// The inspector section of a stack clip: a switch per layer that decides whether it plays, coloured like
// the layer's clip.
import { For, Show } from "solid-js";
import type { ClipId, InputPath } from "../../backend/protocol/values";
import { createCardPublisher } from "../../controls/marks/card_contexts";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { Toggle } from "../../controls/toggle";
import { switchValue } from "../../modulation/control_value";
import { useMappingTarget } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { useStack, type StackLayer } from "../../modulation/use_stack";
import { useDocument } from "../../stores/document/document_context";
import { paletteColorCss } from "../../vocabulary/colors";
import { instanceClip } from "../../vocabulary/input_paths";
import { LabelRow, memberNames } from "./core_inspector_parts";
import "./stack_inspector.css";

function LayerRow(props: { clipId: ClipId; layer: StackLayer; name: string }) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const stack = useStack(props.clipId);
  const mapping = useMappingTarget(props.clipId);
  const card = createCardPublisher();
  const target = (): InputPath | undefined =>
    props.layer.enabled_input === undefined ? undefined : { type: "core_input", input: props.layer.enabled_input };
  const color = () => {
    const found = clip.clip();
    const played = found && instanceClip(found, props.layer.instance, document.document);
    return paletteColorCss(played?.color);
  };
  const driver = () => {
    const path = target();
    return path && clip.selectors.driver(path);
  };

  return (
    <>
      <LabelRow
        prefix="stack-inspector"
        text={props.name}
        mark={target() ? clip.selectors.modulatedBy(target()!) : undefined}
        card={card}
      />
      <ModulationTargetable
        card={card}
        class="stack-inspector-input"
        terms={() => {
          const path = target();
          return path ? clip.selectors.modulationTerms(path) : [];
        }}
        modulatedBy={{ sources: [] }}
        mapping={target() !== undefined && mapping.pending()}
        mappingDisabledReason={target() ? mapping.refusal(target()!, "bool") : undefined}
        onMap={() => {
          const path = target();
          if (path) void mapping.map(path, "bool");
        }}
      >
        <Toggle
          ariaLabel={`${props.name} enabled`}
          color={color()}
          value={switchValue(driver(), stack.isLayerEnabled(props.layer.instance))}
          onChange={(event) =>
            stack.setLayerEnabled(props.layer.instance, (event.currentTarget as HTMLInputElement).checked)
          }
        />
      </ModulationTargetable>
    </>
  );
}

export function StackInspector(props: { clipId: ClipId }) {
  const document = useDocument();
  const stack = useStack(props.clipId);
  const layers = () => stack.stack()?.layers ?? [];
  const names = () =>
    memberNames(
      document.document.clips[props.clipId],
      document.document,
      layers().map((layer) => layer.instance),
      "Layer",
    );

  return (
    <div class="stack-inspector">
      <h3 class="section-heading">Layers</h3>
      <Show when={layers().length > 0} fallback={<p class="stack-inspector-empty empty-state">No layers yet</p>}>
        <For each={layers()}>
          {(layer, index) => <LayerRow clipId={props.clipId} layer={layer} name={names()[index()] ?? ""} />}
        </For>
      </Show>
    </div>
  );
}
