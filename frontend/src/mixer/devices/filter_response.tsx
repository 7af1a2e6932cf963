// The filter's magnitude response over frequency, with the ghosts modulation can reach and the cutoff read out.
import { createMemo, For, Show } from "solid-js";
import type { ParamSetting } from "./device_view_model";
import { DeviceDrawing } from "./device_drawing";
import {
  cutoffReadout,
  effectiveCutoff,
  filterDrawing,
  frequencyX,
  gridFrequencies,
  levelY,
  type FilterBounds,
} from "./filter_response_model";

export interface FilterResponseProps extends FilterBounds {
  mode: number;
  cutoff: ParamSetting;
  resonance: ParamSetting;
  bypassed: boolean;
}

export function FilterResponse(props: FilterResponseProps) {
  const bounds = (): FilterBounds => ({
    fmin: props.fmin,
    fmax: props.fmax,
    qmin: props.qmin,
    qmax: props.qmax,
    sampleRate: props.sampleRate,
  });
  const drawing = createMemo(() => filterDrawing(props.mode, props.cutoff, props.resonance, bounds()));
  const x = (frequency: number) => frequencyX(frequency, bounds());
  const cornerX = () => x(effectiveCutoff(props.cutoff.value ?? props.fmin, bounds()));

  return (
    <DeviceDrawing
      class="filter-response"
      bypassed={props.bypassed}
      overlay={
        <Show when={cutoffReadout(props.cutoff, bounds())}>
          {(text) => <span class="filter-response-readout">{text()}</span>}
        </Show>
      }
    >
      <line class="filter-response-unity" x1="0" y1={levelY(0)} x2="100" y2={levelY(0)} />
      <For each={gridFrequencies}>
        {(frequency) => <line class="filter-response-grid" x1={x(frequency)} y1="0" x2={x(frequency)} y2="100" />}
      </For>
      <Show when={props.cutoff.value !== undefined}>
        <line class="filter-response-corner" x1={cornerX()} y1="0" x2={cornerX()} y2="100" />
      </Show>
      <For each={drawing().ghosts}>{(ghost) => <path class="filter-response-ghost" d={ghost} />}</For>
      <Show when={drawing().curve}>
        {(curve) => (
          <>
            <path class="filter-response-area" d={curve().area} />
            <path class="filter-response-curve" d={curve().line} />
          </>
        )}
      </Show>
    </DeviceDrawing>
  );
}
