// A modulation source drawn as a square tile or as a chip with its name, both shaped by where the source
// comes from: a context is a hexagon, an input round, a modulator square.
import { Show } from "solid-js";
import { sourceKindColor, type SourceInfo } from "../../modulation/control_value";
import { SourceIcon } from "./source_icon";
import "./source_marks.css";

export interface SourceTileProps {
  kind: string | undefined;
  origin: SourceInfo["origin"];
  size: number;
}

export function SourceTile(props: SourceTileProps) {
  return (
    <span
      aria-hidden="true"
      class={`source-tile source-mark-${props.origin}`}
      style={{ width: `${props.size}px`, height: `${props.size}px`, color: sourceKindColor(props.kind) }}
    >
      <Show when={props.kind}>{(kind) => <SourceIcon kind={kind()} size={Math.round(props.size * 0.72)} />}</Show>
    </span>
  );
}

export interface SourceChipProps {
  origin: SourceInfo["origin"];
  kind: string | undefined;
  name: string;
}

export function SourceChip(props: SourceChipProps) {
  return (
    <span class={`source-chip source-mark-${props.origin}`}>
      <Show when={props.kind}>
        {(kind) => (
          <span class="source-chip-glyph" style={{ color: sourceKindColor(kind()) }}>
            <SourceIcon kind={kind()} size={13} />
          </span>
        )}
      </Show>
      <span class="source-chip-name">{props.name}</span>
    </span>
  );
}
