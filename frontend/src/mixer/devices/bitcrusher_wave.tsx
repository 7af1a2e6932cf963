// One cycle of a cosine before and after the bitcrusher, with the ghosts modulation can reach.
import { createMemo, For, Show } from "solid-js";
import { bitcrusherDrawing, waveAmplitude, waveY, type BitcrusherSettings } from "./bitcrusher_wave_model";
import { DeviceDrawing } from "./device_drawing";

export interface BitcrusherWaveProps extends BitcrusherSettings {
  // Linear; none while silent.
  inputLevel: number | undefined;
  bypassed: boolean;
}

export function BitcrusherWave(props: BitcrusherWaveProps) {
  const drawing = createMemo(() =>
    bitcrusherDrawing(waveAmplitude(props.inputLevel, props.bypassed), {
      bits: props.bits,
      rate: props.rate,
      mix: props.mix,
    }),
  );

  return (
    <DeviceDrawing class="bitcrusher-wave" bypassed={props.bypassed}>
      <line class="bitcrusher-wave-grid" x1="0" y1={waveY(0)} x2="100" y2={waveY(0)} />
      <path class="bitcrusher-wave-dry" d={drawing().dry} />
      <For each={drawing().ghosts}>{(ghost) => <path class="bitcrusher-wave-ghost" d={ghost} />}</For>
      <Show when={drawing().line}>{(line) => <path class="bitcrusher-wave-line" d={line()} />}</Show>
    </DeviceDrawing>
  );
}
