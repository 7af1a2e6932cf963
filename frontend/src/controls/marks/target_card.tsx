// The card that explains what sets a control: its base value or driving source with the sweep, a row per
// modulating source with its operator and depth, and a sentence about contexts and inputs. Rows of sources
// that are not lit are dimmed.
import { For, Show } from "solid-js";
import type { SourceInfo } from "../../modulation/control_value";
import { cardSources, explanation, type CardParts } from "./card_model";
import { SourceChip } from "./source_marks";
import "./target_card.css";

export interface TargetCardProps {
  parts: CardParts;
  // Keys of the sources to highlight; every source is lit when absent.
  lit?: readonly string[] | undefined;
}

function Chip(props: { source: SourceInfo }) {
  return <SourceChip origin={props.source.origin} kind={props.source.kind} name={props.source.name} />;
}

export function TargetCard(props: TargetCardProps) {
  const isLit = (source: SourceInfo | undefined) =>
    source === undefined || props.lit === undefined || props.lit.includes(source.key);
  const litExplanation = () => explanation(cardSources(props.parts).filter((source) => isLit(source)));
  return (
    <div class="target-card">
      <Show when={props.parts.title}>
        <div class="target-card-title">{props.parts.title}</div>
      </Show>
      <div class="target-card-terms">
        <div class="target-card-source target-card-base" classList={{ "target-card-dim": !isLit(props.parts.by) }}>
          <span class="target-card-op" aria-hidden="true">
            =
          </span>
          <span class="target-card-cell">
            <Show when={props.parts.by} fallback={<span class="target-card-value">{props.parts.base}</span>}>
              {(by) => <Chip source={by()} />}
            </Show>
          </span>
          <span class="target-card-amount target-card-sweep">{props.parts.sweep}</span>
        </div>
        <For each={props.parts.terms}>
          {(term) => (
            <div class="target-card-source target-card-term" classList={{ "target-card-dim": !isLit(term.by) }}>
              <span class="target-card-op">{term.op}</span>
              <span class="target-card-cell">
                <Chip source={term.by} />
              </span>
              <span class="target-card-amount target-card-depth">{term.depth}</span>
            </div>
          )}
        </For>
      </div>
      <Show when={litExplanation()}>
        <div class="target-card-explanation">{litExplanation()}</div>
      </Show>
    </div>
  );
}
