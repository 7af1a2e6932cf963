// The upper part of a channel strip: the input type, a slot per device and the output type, joined by a rail
// in the left gutter that marks where a device changes the data type. The type rows stay in sight while the
// overview scrolls, and marks say when devices are hidden under them.
import { createEffect, createMemo, createSignal, Index, onCleanup, Show } from "solid-js";
import type { ChannelType, StepId } from "../backend/protocol/values";
import { useHoverTooltip } from "../controls/hover_tooltip";
import { channelTypeLabel } from "../vocabulary/labels";
import {
  chainLayout,
  hiddenDevices,
  railHighlight,
  railTarget,
  typeRowHighlighted,
  type ChainDevice,
  type ChainRow,
  type HoverTarget,
  type Rail,
} from "./steps_chain_model";
import "./steps_chain.css";

export interface StepsChainProps {
  inputDataType: ChannelType;
  outputDataType: ChannelType;
  upmixedInputs: string[];
  devices: ChainDevice[];
  selectedStep: StepId | undefined;
  onSelectStep: (step: StepId) => void;
  onInputTypeClick: (element: HTMLElement) => void;
  scroller: HTMLElement | undefined;
}

interface RailViewProps {
  rail: Rail;
  highlight: { before: boolean; after: boolean; node: boolean };
  // Rows that light up as a whole leave the pointer to the row.
  onEnter?: () => void;
  onLeave?: () => void;
}

function RailView(props: RailViewProps) {
  const tooltip = useHoverTooltip(() => props.rail.tooltip, { side: true, followPointerY: true });
  return (
    <>
      <span
        ref={tooltip.setRef}
        class="steps-chain-rail"
        classList={{
          cast: props.rail.cast,
          "highlight-before": props.highlight.before,
          "highlight-after": props.highlight.after,
          "highlight-node": props.highlight.node,
        }}
        onMouseEnter={(event) => {
          props.onEnter?.();
          tooltip.onMouseEnter(event);
        }}
        onMouseMove={tooltip.onMouseMove}
        onMouseLeave={() => {
          props.onLeave?.();
          tooltip.onMouseLeave();
        }}
      >
        <Show when={props.rail.cast}>
          <span class="steps-chain-rail-node" />
        </Show>
      </span>
      <tooltip.Tooltip />
    </>
  );
}

function ChevronIcon(props: { class: string; up?: boolean }) {
  return (
    <svg class={props.class} viewBox="0 0 10 10" width="10" height="10" aria-hidden="true">
      <path
        d={props.up ? "M2 6.5 5 3.5 8 6.5" : "M2 3.5 5 6.5 8 3.5"}
        fill="none"
        stroke="currentColor"
        stroke-width="1.5"
      />
    </svg>
  );
}

export function StepsChain(props: StepsChainProps) {
  const layout = createMemo(() =>
    chainLayout(props.inputDataType, props.outputDataType, props.devices, props.upmixedInputs),
  );
  const [target, setTarget] = createSignal<HoverTarget>();
  const hoverRow = (row: ChainRow) => ({
    onEnter: () => setTarget(railTarget(layout(), row)),
    onLeave: () => setTarget(undefined),
  });
  const highlight = (row: ChainRow) => railHighlight(layout(), row, target());

  let root!: HTMLDivElement;
  let inputRow!: HTMLDivElement;
  let outputRow!: HTMLDivElement;
  const [hidden, setHidden] = createSignal({ above: false, below: false }, {
    equals: (a, b) => a.above === b.above && a.below === b.below,
  });

  // The type rows' backgrounds reach one chain gap beyond them, as far as the gap between rows.
  function measureHidden(): void {
    const slots = root.querySelectorAll(".steps-chain-slot");
    const first = slots[0];
    const last = slots[slots.length - 1];
    if (!first || !last) {
      setHidden(hiddenDevices(undefined));
      return;
    }
    const gap = Number.parseFloat(getComputedStyle(root).rowGap) || 0;
    setHidden(
      hiddenDevices({
        firstSlotTop: first.getBoundingClientRect().top,
        lastSlotBottom: last.getBoundingClientRect().bottom,
        inputEdge: inputRow.getBoundingClientRect().bottom + gap,
        outputEdge: outputRow.getBoundingClientRect().top - gap,
      }),
    );
  }

  createEffect(() => {
    const scroller = props.scroller;
    if (!scroller) return;
    const onScroll = () => measureHidden();
    scroller.addEventListener("scroll", onScroll, { passive: true });
    onCleanup(() => scroller.removeEventListener("scroll", onScroll));
    if (typeof ResizeObserver !== "undefined") {
      const observer = new ResizeObserver(() => measureHidden());
      observer.observe(scroller);
      onCleanup(() => observer.disconnect());
    }
  });
  createEffect(() => {
    void props.devices.length;
    // After the rows of a changed chain are in place.
    queueMicrotask(measureHidden);
  });

  const inputRowKind = { type: "input" } as const;
  const spacerRow = { type: "spacer" } as const;
  const outputRowKind = { type: "output" } as const;

  return (
    <div ref={root} class="steps-chain">
      <div
        ref={inputRow}
        class="steps-chain-row steps-chain-type in"
        classList={{ highlighted: typeRowHighlighted(layout(), "input", target()) }}
      >
        <RailView rail={layout().inputRail} highlight={highlight(inputRowKind)} {...hoverRow(inputRowKind)} />
        <button
          type="button"
          class="steps-chain-type-picker"
          aria-haspopup="menu"
          aria-label={`Input type: ${channelTypeLabel(props.inputDataType)}`}
          onMouseEnter={() => setTarget({ type: "stretch", index: 0 })}
          onMouseLeave={() => setTarget(undefined)}
          onClick={(event) => {
            event.stopPropagation();
            props.onInputTypeClick(event.currentTarget);
          }}
        >
          {channelTypeLabel(props.inputDataType)}
          <ChevronIcon class="steps-chain-type-chevron" />
        </button>
        <Show when={hidden().above}>
          <span class="steps-chain-hidden above" role="img" aria-label="More devices above">
            <ChevronIcon class="steps-chain-hidden-chevron" up />
          </span>
        </Show>
      </div>
      <div class="steps-chain-devices">
        {/* By position: the rows stay while the document's updates bring new device objects. */}
        <Index each={props.devices}>
          {(device, index) => {
            const row = (): ChainRow => ({ type: "device", index });
            return (
              <div class="steps-chain-row">
                <Show when={layout().devices[index]}>
                  {(laid) => (
                    <RailView
                      rail={laid().rail}
                      highlight={highlight(row())}
                      onEnter={() => setTarget(railTarget(layout(), row()))}
                      onLeave={() => setTarget(undefined)}
                    />
                  )}
                </Show>
                <button
                  type="button"
                  class="steps-chain-slot"
                  classList={{ selected: device().step === props.selectedStep }}
                  onClick={(event) => {
                    event.stopPropagation();
                    props.onSelectStep(device().step);
                  }}
                >
                  {device().name}
                </button>
              </div>
            );
          }}
        </Index>
        <div
          class="steps-chain-row steps-chain-spacer"
          onMouseEnter={() => setTarget(railTarget(layout(), spacerRow))}
          onMouseLeave={() => setTarget(undefined)}
        >
          <RailView rail={layout().outputRail} highlight={highlight(spacerRow)} />
        </div>
      </div>
      <div
        ref={outputRow}
        class="steps-chain-row steps-chain-type out"
        classList={{ highlighted: typeRowHighlighted(layout(), "output", target()) }}
        onMouseEnter={() => setTarget(railTarget(layout(), outputRowKind))}
        onMouseLeave={() => setTarget(undefined)}
      >
        <RailView rail={layout().outputRail} highlight={highlight(outputRowKind)} />
        <span class="steps-chain-type-name">{channelTypeLabel(props.outputDataType)}</span>
        <Show when={hidden().below}>
          <span class="steps-chain-hidden below" role="img" aria-label="More devices below">
            <ChevronIcon class="steps-chain-hidden-chevron" />
          </span>
        </Show>
      </div>
    </div>
  );
}
