// The inspector section of a loop clip: how it repeats, its count and the condition that keeps it going.
import { Show } from "solid-js";
import type { ClipId, InputPath, LoopMode } from "../../backend/protocol/values";
import { CoreNumberInputRow } from "../../controls/core_number_input_row";
import { createCardPublisher } from "../../controls/marks/card_contexts";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { Toggle } from "../../controls/toggle";
import { inputTraits } from "../../modulation/clip_model";
import { switchValue } from "../../modulation/control_value";
import { useMappingTarget } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { isRecord } from "../../platform/narrow";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import { coreInputEntry } from "../../vocabulary/input_paths";
import { LabelRow, ModeSelect } from "./core_inspector_parts";
import "./loop_inspector.css";

const modes = [
  { value: "forever", label: "Forever" },
  { value: "count", label: "Count" },
] as const;

const condition: InputPath = { type: "core_input", input: "condition" };

function loopMode(clip: Clip | undefined): string | undefined {
  if (clip?.kind !== "loop" || !isRecord(clip.core)) return undefined;
  const mode = clip.core["mode"];
  return isRecord(mode) && typeof mode["type"] === "string" ? mode["type"] : undefined;
}

export function LoopInspector(props: { clipId: ClipId }) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const mapping = useMappingTarget(props.clipId);
  const card = createCardPublisher();
  const hasCount = () => {
    const found = clip.clip();
    return found !== undefined && coreInputEntry(found, "count") !== undefined;
  };
  // A stored value of another type, or none with no default, reads as off.
  const stored = () => {
    const found = clip.clip();
    const fallback = found ? inputTraits(found, condition, document.document)?.default_value : undefined;
    const value = clip.selectors.inputValue(condition, fallback);
    return value?.type === "bool" && value.value;
  };

  return (
    <div class="loop-inspector">
      <LabelRow prefix="loop-inspector" text="Repeat" />
      <ModeSelect
        class="loop-inspector-mode"
        ariaLabel="Loop mode"
        options={modes}
        mode={loopMode(clip.clip()) as "forever" | "count" | undefined}
        onChange={(type) => document.actions.loopSetMode(props.clipId, { type } as LoopMode)}
      />
      <Show when={hasCount()}>
        <CoreNumberInputRow
          clip={props.clipId}
          input="count"
          label="Count"
          ariaLabel="Loop count"
          whole
          classPrefix="loop-inspector"
        />
      </Show>
      <LabelRow prefix="loop-inspector" text="Condition" mark={clip.selectors.modulatedBy(condition)} card={card} />
      <ModulationTargetable
        card={card}
        class="loop-inspector-input"
        terms={() => clip.selectors.modulationTerms(condition)}
        modulatedBy={{ sources: [] }}
        mapping={mapping.pending()}
        mappingDisabledReason={mapping.refusal(condition, "bool")}
        onMap={() => void mapping.map(condition, "bool")}
      >
        <Toggle
          ariaLabel="Loop condition"
          value={switchValue(clip.selectors.driver(condition), stored())}
          onChange={(event) =>
            clip.actions.setInputValue(condition, {
              type: "bool",
              value: (event.currentTarget as HTMLInputElement).checked,
            })
          }
        />
      </ModulationTargetable>
    </div>
  );
}
