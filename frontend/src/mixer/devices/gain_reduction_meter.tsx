// How far the compressor turns the level down, hanging from the top over 24 dB, with ticks every 6 dB that the
// fill covers as it passes them.
import { For } from "solid-js";
import { clamp } from "./device_view_model";
import "./gain_reduction_meter.css";

export const reductionRange = 24;
export const reductionTicks = [6, 12, 18] as const;

export interface GainReductionMeterProps {
  // dB; none reads as no reduction.
  reduction: number | undefined;
}

const percent = (fraction: number) => `${fraction * 100}%`;

export function GainReductionMeter(props: GainReductionMeterProps) {
  const reduction = () => props.reduction ?? 0;
  return (
    <div class="gain-reduction-meter">
      <div class="gain-reduction-meter-fill" style={{ height: percent(clamp(reduction() / reductionRange, 0, 1)) }} />
      <For each={reductionTicks}>
        {(tick) => (
          <div
            classList={{ "gain-reduction-meter-tick": true, "gain-reduction-meter-tick--covered": reduction() > tick }}
            style={{ top: percent(tick / reductionRange) }}
          />
        )}
      </For>
    </div>
  );
}
