// The number field of one project context value, such as the tempo, within the bounds its definition gives.
import type { ContextKind, ScalarValue } from "../../backend/protocol/values";
import { asDragScale } from "../../controls/number/drag_scale";
import { UnitNumberInput } from "../../controls/number/number_variants";
import { knownOrUnknown } from "../../modulation/control_value";
import { useContextValues } from "../../modulation/use_context_values";
import { contextInput, contextName } from "../../stores/document/context_registry";

const contextUnits: Partial<Record<ContextKind, string>> = { tempo: "bpm" };

export function contextUnit(context: ContextKind): string {
  return contextUnits[context] ?? "";
}

// The back end keeps every context value a decimal; anything else is a fault of ours.
export function contextDecimal(context: ContextKind, value: ScalarValue | undefined): number | undefined {
  if (value === undefined) return undefined;
  if (value.type !== "decimal") throw new Error(`${context} is a decimal, not a ${value.type}`);
  return value.value;
}

const bound = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : undefined);

export function ProjectContextInput(props: { context: ContextKind; class?: string | undefined }) {
  const contexts = useContextValues();
  const definition = () => contextInput(props.context);
  return (
    <UnitNumberInput
      class={props.class}
      value={knownOrUnknown(contextDecimal(props.context, contexts.value(props.context)))}
      unit={contextUnit(props.context)}
      min={bound(definition()["min"])}
      max={bound(definition()["max"])}
      drag={asDragScale(definition()["drag"])}
      precision={1}
      ariaLabel={`Project ${contextName(props.context)}`}
      onChange={(value, phase) =>
        phase === "commit" ? contexts.set(props.context, { type: "decimal", value }) : undefined
      }
    />
  );
}
