// Level bars with their tick column on the right.
import { LevelGrid } from "./level_grid";
import { LevelMeterBars } from "./level_meter_bars";
import { fullScale, type MeterScale } from "./meter_scale_model";
import "./level_meter.css";

export interface LevelMeterProps {
  rms: readonly number[];
  peak: readonly number[];
  range?: MeterScale | undefined;
  trackColor?: string | undefined;
}

export function LevelMeter(props: LevelMeterProps) {
  const range = () => props.range ?? fullScale;
  return (
    <div class="level-meter">
      <LevelMeterBars rms={props.rms} peak={props.peak} range={range()} trackColor={props.trackColor} />
      <div class="level-meter-grid">
        <LevelGrid ticks={range().ticks} dbToRatio={range().dbToRatio} />
      </div>
    </div>
  );
}
