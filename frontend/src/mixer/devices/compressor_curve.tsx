// The compressor's transfer curve with the ghosts modulation can reach and a dot where the input level meets
// the curve.
import { createMemo, For, Show } from "solid-js";
import { amplitudeToDb } from "../meters/meter_scale_model";
import {
  compressorAxes,
  compressorDrawing,
  currentShape,
  gridLevels,
  levelDot,
  levelX,
  levelY,
  type CompressorSettings,
} from "./compressor_curve_model";
import { DeviceDrawing } from "./device_drawing";

export interface CompressorCurveProps extends CompressorSettings {
  // The threshold's settings range, which the level axis spans (with 12 dB above).
  thresholdMin: number;
  thresholdMax: number;
  // Linear; none while silent.
  inputLevel: number | undefined;
  bypassed: boolean;
}

export function CompressorCurve(props: CompressorCurveProps) {
  const axes = createMemo(() => compressorAxes(props.thresholdMin, props.thresholdMax));
  const settings = (): CompressorSettings => ({
    threshold: props.threshold,
    compression: props.compression,
    knee: props.knee,
    makeup: props.makeup,
  });
  const drawing = createMemo(() => compressorDrawing(axes(), settings()));
  const dot = () => {
    const shape = currentShape(settings());
    if (!shape || props.inputLevel === undefined || props.bypassed) return undefined;
    return levelDot(axes(), shape, amplitudeToDb(props.inputLevel));
  };
  const x = (level: number) => levelX(axes(), level);
  const y = (level: number) => levelY(axes(), level);
  const thresholdX = () => x(props.threshold.value ?? 0);

  return (
    <DeviceDrawing
      class="compressor-curve"
      bypassed={props.bypassed}
      overlay={
        <Show when={dot()}>
          {(at) => <div class="compressor-curve-level" style={{ left: `${at().x}%`, top: `${at().y}%` }} />}
        </Show>
      }
    >
      <line class="compressor-curve-unity" x1="0" y1="100" x2="100" y2="0" />
      <For each={gridLevels(axes())}>
        {(level) => (
          <>
            <line class="compressor-curve-grid" x1={x(level)} y1="0" x2={x(level)} y2="100" />
            <line class="compressor-curve-grid" x1="0" y1={y(level)} x2="100" y2={y(level)} />
          </>
        )}
      </For>
      <Show when={props.threshold.value !== undefined}>
        <line class="compressor-curve-threshold" x1={thresholdX()} y1="0" x2={thresholdX()} y2="100" />
      </Show>
      <For each={drawing().ghosts}>{(ghost) => <path class="compressor-curve-ghost" d={ghost} />}</For>
      <Show when={drawing().line}>
        <path class="compressor-curve-area" d={drawing().area} />
        <path class="compressor-curve-line" d={drawing().line} />
      </Show>
    </DeviceDrawing>
  );
}
