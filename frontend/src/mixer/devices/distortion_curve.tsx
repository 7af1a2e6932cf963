// The distortion's transfer curve, lit as far as the input reaches, with the ghosts modulation can reach and
// the type's name.
import { createMemo, For, Show } from "solid-js";
import { DeviceDrawing } from "./device_drawing";
import {
  distortionDrawing,
  inputReach,
  inputX,
  outputY,
  type DistortionSettings,
} from "./distortion_curve_model";

export interface DistortionCurveProps extends DistortionSettings {
  type: number;
  typeLabel: string;
  // Linear; none while silent.
  inputLevel: number | undefined;
  bypassed: boolean;
}

const gridInputs = [-0.5, 0, 0.5] as const;

export function DistortionCurve(props: DistortionCurveProps) {
  const reach = () => inputReach(props.inputLevel, props.bypassed);
  const drawing = createMemo(() =>
    distortionDrawing(
      props.type,
      { drive: props.drive, bias: props.bias, output: props.output, mix: props.mix },
      reach(),
    ),
  );

  return (
    <DeviceDrawing
      class="distortion-curve"
      bypassed={props.bypassed}
      overlay={<span class="distortion-curve-type">{props.typeLabel}</span>}
    >
      <line class="distortion-curve-grid" x1="0" y1={outputY(0)} x2="100" y2={outputY(0)} />
      <line class="distortion-curve-unity" x1={inputX(-1)} y1={outputY(-1)} x2={inputX(1)} y2={outputY(1)} />
      <For each={gridInputs}>
        {(input) => <line class="distortion-curve-grid" x1={inputX(input)} y1="0" x2={inputX(input)} y2="100" />}
      </For>
      <Show when={reach()}>
        {(span) => (
          <>
            <rect
              class="distortion-curve-reach"
              x={inputX(-span())}
              y="0"
              width={inputX(span()) - inputX(-span())}
              height="100"
            />
            <line class="distortion-curve-reach-edge" x1={inputX(-span())} y1="0" x2={inputX(-span())} y2="100" />
            <line class="distortion-curve-reach-edge" x1={inputX(span())} y1="0" x2={inputX(span())} y2="100" />
          </>
        )}
      </Show>
      <For each={drawing().ghosts}>{(ghost) => <path class="distortion-curve-ghost" d={ghost} />}</For>
      <Show when={drawing().area}>{(area) => <path class="distortion-curve-area" d={area()} />}</Show>
      <Show when={reach() !== undefined && drawing().full}>
        {(full) => <path class="distortion-curve-unreached" d={full()} />}
      </Show>
      <Show when={drawing().lit}>{(lit) => <path class="distortion-curve-line" d={lit()} />}</Show>
    </DeviceDrawing>
  );
}
