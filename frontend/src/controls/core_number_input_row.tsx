// A labelled, modulatable number row for a clip's numeric core input: the label with a mark of the sources
// that modulate it, and the input, which shows its base itself. Both share one card publisher, so hovering a
// glyph in the label shows the input's card. Only commits are sent.
import { Show } from "solid-js";
import type { ClipId, CoreInputId, InputPath } from "../backend/protocol/values";
import { inputTraits } from "../modulation/clip_model";
import { numberValue, storedNumber } from "../modulation/control_value";
import { useMappingTarget } from "../modulation/mapping";
import { useClip } from "../modulation/use_clip";
import { useDocument } from "../stores/document/document_context";
import { createCardPublisher } from "./marks/card_contexts";
import { ModulationMark } from "./marks/modulation_mark";
import { ModulationTargetable } from "./marks/modulation_targetable";
import { asDragScale } from "./number/drag_scale";
import { NumberInput } from "./number/number_input";

export interface CoreNumberInputRowProps {
  clip: ClipId;
  input: CoreInputId;
  label: string;
  ariaLabel?: string | undefined;
  whole?: boolean | undefined;
  classPrefix: string;
}

const bound = (value: number | null | undefined) => (typeof value === "number" ? value : undefined);

export function CoreNumberInputRow(props: CoreNumberInputRowProps) {
  const document = useDocument();
  const clip = useClip(props.clip);
  const mapping = useMappingTarget(props.clip);
  const card = createCardPublisher();
  const target = (): InputPath => ({ type: "core_input", input: props.input });
  const kind = () => (props.whole ? "integer" : "decimal") as "integer" | "decimal";
  const traits = () => {
    const found = clip.clip();
    return found ? inputTraits(found, target(), document.document) : undefined;
  };
  const min = () => bound(traits()?.min);
  const max = () => bound(traits()?.max);
  const value = () => {
    const fallback = traits()?.default_value ?? { type: kind(), value: 0 };
    return numberValue(
      clip.selectors.driven(target(), min(), max()),
      storedNumber(kind(), clip.selectors.inputValue(target(), fallback)),
    );
  };
  const labelMark = () => clip.selectors.modulatedBy(target(), { base: false });
  const prefix = props.classPrefix;

  return (
    <>
      <p class={`${prefix}-label`}>
        <span class={`${prefix}-label-indicator`}>
          <Show when={labelMark().sources.length > 0}>
            <ModulationMark target={labelMark()} card={card} placement="inline" />
          </Show>
        </span>
        <span class={`${prefix}-label-text`} title={props.label}>
          {props.label}
        </span>
      </p>
      <ModulationTargetable
        card={card}
        class={`${prefix}-input`}
        terms={() => clip.selectors.modulationTerms(target())}
        modulatedBy={{ sources: [] }}
        mapping={mapping.pending()}
        mappingDisabledReason={mapping.refusal(target(), kind())}
        onMap={() => void mapping.map(target(), kind())}
      >
        <NumberInput
          value={value()}
          min={min()}
          max={max()}
          drag={asDragScale(traits()?.drag)}
          whole={props.whole}
          inputMode={props.whole ? "numeric" : "decimal"}
          ariaLabel={props.ariaLabel}
          onChange={(next, phase) => {
            if (phase !== "commit") return undefined;
            return clip.actions.setInputValue(target(), { type: kind(), value: next });
          }}
        />
      </ModulationTargetable>
    </>
  );
}
