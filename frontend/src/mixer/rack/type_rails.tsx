// Row 2 of the rack's grid: a stretch per data type along the chain, named and drawn as a line, with a node
// where the channel widens its sources from mono and wherever a device changes the type.
import { For, Show } from "solid-js";
import type { ChannelType } from "../../backend/protocol/values";
import { useHoverTooltip } from "../../controls/hover_tooltip";
import { typeRail, type RailNode } from "./rack_model";

export interface TypeRailsProps {
  inputType: ChannelType;
  outputTypes: ChannelType[];
  upmixedSources: string[];
}

function TypeRailNode(props: { node: RailNode }) {
  const tooltip = useHoverTooltip(() => props.node.tooltip);
  return (
    <>
      <span
        ref={tooltip.setRef}
        class="rack-type-node"
        style={{ "grid-column": String(props.node.column) }}
        onMouseEnter={tooltip.onMouseEnter}
        onMouseLeave={tooltip.onMouseLeave}
      />
      <tooltip.Tooltip />
    </>
  );
}

export function TypeRails(props: TypeRailsProps) {
  const rail = () => typeRail(props.inputType, props.outputTypes, props.upmixedSources);
  return (
    <>
      <For each={rail().stretches}>
        {(stretch) => (
          <div
            class="rack-type-stretch"
            classList={{ first: stretch.first, last: stretch.last }}
            style={{ "grid-column": `${stretch.columnStart} / ${stretch.columnEnd}` }}
          >
            <span class="rack-type-line" />
            <span class="rack-type-label">{stretch.label}</span>
            <span class="rack-type-line" />
            <Show when={stretch.last}>
              <span class="rack-type-arrow" />
            </Show>
          </div>
        )}
      </For>
      <For each={rail().nodes}>{(node) => <TypeRailNode node={node} />}</For>
    </>
  );
}
