// A modulation depth, shown and typed in its target's amount format.
import type { DragScale } from "../../backend/protocol/answers";
import type { EditPhase } from "../../controls/number/drag_scale";
import { NumberInput } from "../../controls/number/number_input";
import type { ControlValue } from "../../modulation/control_value";
import { formatAmount, parseAmount, type AmountFormat } from "../../vocabulary/value_formats";

export interface AmountInputProps {
  class?: string;
  value: ControlValue;
  min?: number | undefined;
  max?: number | undefined;
  drag?: DragScale | undefined;
  format: AmountFormat;
  title?: string;
  ariaLabel?: string;
  onChange?: (value: number, phase: EditPhase) => unknown;
}

// Factors are read to four places and semitones to six so that a typed value survives the round trip.
export function amountPrecision(format: AmountFormat): number {
  if (format.type === "factor") return 4;
  if (format.type === "semitones") return 6;
  return 2;
}

export function AmountInput(props: AmountInputProps) {
  return (
    <NumberInput
      class={props.class}
      value={props.value}
      min={props.min}
      max={props.max}
      drag={props.drag}
      precision={amountPrecision(props.format)}
      title={props.title}
      ariaLabel={props.ariaLabel}
      formatValue={(value) => formatAmount(props.format, value, 2)}
      parseValue={(text) => parseAmount(props.format, text)}
      onChange={props.onChange}
    />
  );
}
