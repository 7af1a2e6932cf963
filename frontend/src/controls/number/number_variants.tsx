// Number inputs with a unit, a parameter's value format, or whole numbers only.
import { splitProps } from "solid-js";
import {
  addUnit,
  formatQuantity,
  parseNumber,
  parseQuantity,
  removeUnit,
  type QuantityFormat,
} from "../../vocabulary/value_formats";
import { NumberInput, type NumberInputProps } from "./number_input";

export interface UnitNumberInputProps extends NumberInputProps {
  unit: string;
  showPositiveSign?: boolean | undefined;
}

// Rounded to the decimals with trailing zeros dropped.
function roundedText(value: number, decimals: number): string {
  const rounded = Number(value.toFixed(Math.min(100, Math.max(0, Math.trunc(decimals)))));
  return String(rounded === 0 ? 0 : rounded);
}

export function unitText(value: number, unit: string, decimals: number, showPositiveSign: boolean): string {
  const number = roundedText(value, decimals);
  return addUnit(showPositiveSign && value >= 0 ? `+${number}` : number, unit);
}

export function parseUnitText(text: string, unit: string): number | null {
  return parseNumber(removeUnit(text, unit.trim()));
}

export function UnitNumberInput(props: UnitNumberInputProps) {
  const [own, rest] = splitProps(props, ["unit", "showPositiveSign"]);
  const decimals = () => props.precision ?? 2;
  return (
    <NumberInput
      {...rest}
      precision={decimals()}
      formatValue={(value) => unitText(value, own.unit, decimals(), own.showPositiveSign ?? false)}
      parseValue={(text) => parseUnitText(text, own.unit)}
    />
  );
}

type FixedUnitProps = Omit<UnitNumberInputProps, "unit">;

export function SecondsInput(props: FixedUnitProps) {
  return <UnitNumberInput {...props} unit="s" precision={props.precision ?? 3} />;
}

export function MillisecondsInput(props: FixedUnitProps) {
  return <UnitNumberInput {...props} unit="ms" precision={props.precision ?? 0} />;
}

export function HertzInput(props: FixedUnitProps) {
  return <UnitNumberInput {...props} unit="Hz" precision={props.precision ?? 2} />;
}

export function WholeNumberInput(props: Omit<NumberInputProps, "whole" | "inputMode">) {
  return <NumberInput {...props} whole inputMode="numeric" />;
}

export interface FormattedNumberInputProps extends NumberInputProps {
  format: QuantityFormat;
}

export function FormattedNumberInput(props: FormattedNumberInputProps) {
  const [own, rest] = splitProps(props, ["format"]);
  const decimals = () => (props.whole ? 0 : (props.precision ?? 2));
  return (
    <NumberInput
      {...rest}
      precision={decimals()}
      formatValue={(value) => formatQuantity(own.format, value, (number) => roundedText(number, decimals()))}
      parseValue={(text) => parseQuantity(own.format, text)}
    />
  );
}
