// The inspector section of a notes clip: its tempo in beats per minute.
import type { ClipId, InputPath } from "../../backend/protocol/values";
import { createCardPublisher } from "../../controls/marks/card_contexts";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { asDragScale } from "../../controls/number/drag_scale";
import { UnitNumberInput } from "../../controls/number/number_variants";
import { inputTraits } from "../../modulation/clip_model";
import { numberValue, storedNumber } from "../../modulation/control_value";
import { useMappingTarget } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { useDocument } from "../../stores/document/document_context";
import { LabelRow } from "./core_inspector_parts";
import "./notes_inspector.css";

export const defaultBpm = 120;

const bpm: InputPath = { type: "core_input", input: "bpm" };

const bound = (value: number | null | undefined) => (typeof value === "number" ? value : undefined);

export function NotesInspector(props: { clipId: ClipId }) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const mapping = useMappingTarget(props.clipId);
  const card = createCardPublisher();
  const traits = () => {
    const found = clip.clip();
    return found ? inputTraits(found, bpm, document.document) : undefined;
  };
  const min = () => bound(traits()?.min);
  const max = () => bound(traits()?.max);
  const value = () =>
    numberValue(
      clip.selectors.driven(bpm, min(), max()),
      storedNumber("decimal", clip.selectors.inputValue(bpm, { type: "decimal", value: defaultBpm })),
    );

  return (
    <div class="notes-inspector">
      <LabelRow
        prefix="notes-inspector"
        text="BPM"
        mark={clip.selectors.modulatedBy(bpm, { base: false })}
        card={card}
      />
      <ModulationTargetable
        card={card}
        class="notes-inspector-input"
        terms={() => clip.selectors.modulationTerms(bpm)}
        modulatedBy={{ sources: [] }}
        mapping={mapping.pending()}
        mappingDisabledReason={mapping.refusal(bpm, "decimal")}
        onMap={() => void mapping.map(bpm, "decimal")}
      >
        <UnitNumberInput
          unit="bpm"
          precision={1}
          ariaLabel="BPM"
          value={value()}
          min={min()}
          max={max()}
          drag={asDragScale(traits()?.drag)}
          onChange={(next, phase) => {
            if (phase !== "commit") return undefined;
            return clip.actions.setInputValue(bpm, { type: "decimal", value: next });
          }}
        />
      </ModulationTargetable>
    </div>
  );
}
