// What a target card says: its parts, worked out from a control's value and the modulation terms around it,
// the sentence that explains contexts and inputs, and the card as one line of text. Pure.
import { rangeText, type ControlValue, type SourceInfo } from "../../modulation/control_value";
import type { ModulationTerm } from "../../modulation/clip_model";

export interface CardParts {
  title?: string;
  by?: SourceInfo;
  base: string;
  terms: ModulationTerm[];
  sweep?: string;
  hint?: string;
}

export const openHint = "Click to open";

const explanations: Partial<Record<SourceInfo["origin"], { one: string; several: string }>> = {
  context: {
    one: "is a context: it comes from whatever plays this clip.",
    several: "are contexts: they come from whatever plays this clip.",
  },
  input: {
    one: "is an input: set from outside while the music plays.",
    several: "are inputs: set from outside while the music plays.",
  },
};

// Rounded to two decimals, trailing zeros dropped.
export function defaultCardFormat(value: number): string {
  const rounded = Number(value.toFixed(2));
  return String(rounded === 0 ? 0 : rounded);
}

function baseText(value: ControlValue, format: (value: number) => string): string {
  if (value.kind !== "known") return "—";
  if (typeof value.value === "boolean") return value.value ? "On" : "Off";
  return format(value.value);
}

export function cardParts(
  value: ControlValue,
  terms: readonly ModulationTerm[],
  options: { title?: string | undefined; format: (value: number) => string },
): CardParts | undefined {
  if (value.kind === "mismatched") return undefined;
  if (value.kind !== "driven" && terms.length === 0) return undefined;
  const parts: CardParts = { base: baseText(value, options.format), terms: [...terms] };
  if (options.title) parts.title = options.title;
  if (value.kind === "driven") {
    parts.by = value.by;
    if (value.range) parts.sweep = rangeText(value.range, options.format);
    if (value.by.open) parts.hint = openHint;
  }
  return parts;
}

function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

// Each source counts once, whether it drives or modulates; modulators and missing sources need no words.
export function explanation(sources: readonly SourceInfo[]): string | undefined {
  const taken = new Set<string>();
  const groups = new Map<SourceInfo["origin"], string[]>();
  for (const source of sources) {
    if (source.kind === undefined || !explanations[source.origin] || taken.has(source.key)) continue;
    taken.add(source.key);
    const names = groups.get(source.origin) ?? [];
    names.push(source.name);
    groups.set(source.origin, names);
  }
  if (groups.size === 0) return undefined;
  return [...groups]
    .map(([origin, names]) => {
      const text = explanations[origin]!;
      return `${joinNames(names)} ${names.length === 1 ? text.one : text.several}`;
    })
    .join(" ");
}

// The driver, then the modulating sources.
export function cardSources(parts: CardParts): SourceInfo[] {
  return [...(parts.by ? [parts.by] : []), ...parts.terms.map((term) => term.by)];
}

export function cardText(parts: CardParts): string {
  const terms = parts.terms.map((term) => (term.depth ? `${term.by.name} ${term.depth}` : term.by.name));
  const items: (string | undefined)[] = [
    parts.title,
    parts.by && `Driven by ${parts.by.name}${parts.sweep ? `: ${parts.sweep}` : ""}`,
    terms.length > 0 ? `Modulated by ${terms.join(", ")}` : undefined,
    explanation(cardSources(parts)),
    parts.hint,
  ];
  return items.filter((item): item is string => item !== undefined && item !== "").join(" — ");
}
