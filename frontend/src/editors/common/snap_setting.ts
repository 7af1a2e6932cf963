// The window's snap setting, shared by every beat editor in the window; held in memory only, so a window
// starts with the initial setting.
import { createSignal } from "solid-js";
import {
  floorSnap,
  gridStepOf,
  initialSnapSetting,
  magneticSnap,
  type SnapSetting,
  snapStepOf,
} from "./beat_grid_model";

const [snapSetting, setSnapSettingSignal] = createSignal<SnapSetting>(initialSnapSetting);

export { snapSetting };

export function setSnapSetting(change: Partial<SnapSetting>): void {
  setSnapSettingSignal((setting) => ({ ...setting, ...change }));
}

export function snapStep(shift: boolean): number {
  return snapStepOf(snapSetting(), shift);
}

export function snapMagnetic(value: number, shift: boolean, pixelsPerBeat: number): number {
  return magneticSnap(value, snapStep(shift), pixelsPerBeat);
}

export function snapFloor(value: number, shift: boolean): number {
  return floorSnap(value, snapStep(shift));
}

export function gridStep(): number {
  return gridStepOf(snapSetting());
}
