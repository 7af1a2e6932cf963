// The row of source glyphs on a modulated control: at most three glyphs, else two and a button counting the
// rest. Hovering or focusing a button shows the control's card with only that button's sources lit.
import { createSignal, For, Show } from "solid-js";
import type { ModulatedBy } from "../../modulation/use_clip";
import { sourceKindColor, type SourceInfo } from "../../modulation/control_value";
import { useHoverTooltip } from "../hover_tooltip";
import type { CardPublisher } from "./card_contexts";
import { SourceIcon } from "./source_icon";
import { TargetCard } from "./target_card";
import "./modulation_mark.css";

export interface ModulationMarkProps {
  target: ModulatedBy;
  card: CardPublisher;
  placement: "corner" | "inline";
  class?: string | undefined;
}

const mostGlyphs = 3;

// The sources shown as glyphs and those counted in the more button.
export function markSplit(sources: readonly SourceInfo[]): { shown: SourceInfo[]; hidden: SourceInfo[] } {
  if (sources.length <= mostGlyphs) return { shown: [...sources], hidden: [] };
  return { shown: sources.slice(0, mostGlyphs - 1), hidden: sources.slice(mostGlyphs - 1) };
}

export function ModulationMark(props: ModulationMarkProps) {
  const split = () => markSplit(props.target.sources);
  const [lit, setLit] = createSignal<readonly string[]>();
  const tooltip = useHoverTooltip(
    () => <Show when={props.card.parts()}>{(parts) => <TargetCard parts={parts()} lit={lit()} />}</Show>,
    { when: () => props.card.parts() !== undefined },
  );

  const hoverHandlers = (keys: () => readonly string[]) => ({
    onMouseEnter: (event: MouseEvent) => {
      tooltip.setRef(event.currentTarget as HTMLElement);
      setLit(keys());
      tooltip.onMouseEnter(event);
    },
    onFocus: (event: FocusEvent) => {
      tooltip.setRef(event.currentTarget as HTMLElement);
      setLit(keys());
      tooltip.onMouseEnter();
    },
    onMouseLeave: () => tooltip.onMouseLeave(),
    onBlur: () => tooltip.onMouseLeave(),
    onPointerDown: (event: PointerEvent) => {
      event.stopPropagation();
      tooltip.onMouseLeave();
    },
  });

  return (
    <span
      classList={{
        "modulation-mark": true,
        [`modulation-mark-${props.placement}`]: true,
        ...(props.class ? { [props.class]: true } : {}),
      }}
    >
      <For each={split().shown}>
        {(source) => (
          <button
            type="button"
            classList={{
              "modulation-mark-icon": true,
              "modulation-mark-glyph": true,
              opens: source.open !== undefined,
            }}
            tabIndex={-1}
            aria-label={source.open ? `Open ${source.name}` : source.name}
            style={{ color: sourceKindColor(source.kind) }}
            {...hoverHandlers(() => [source.key])}
            onClick={(event) => {
              event.stopPropagation();
              event.preventDefault();
              source.open?.();
            }}
          >
            <Show when={source.kind}>{(kind) => <SourceIcon kind={kind()} size={10} />}</Show>
          </button>
        )}
      </For>
      <Show when={split().hidden.length > 0}>
        <button
          type="button"
          classList={{ "modulation-mark-more": true, opens: props.target.open !== undefined }}
          tabIndex={-1}
          aria-label={`${split().hidden.length} more sources${props.target.open ? ": open the target" : ""}`}
          {...hoverHandlers(() => split().hidden.map((source) => source.key))}
          onClick={(event) => {
            event.stopPropagation();
            event.preventDefault();
            props.target.open?.();
          }}
        >
          +{split().hidden.length}
        </button>
      </Show>
      <tooltip.Tooltip />
    </span>
  );
}
