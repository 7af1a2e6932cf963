// What a loop's iteration label reads for the runs of its playing voices. Pure.
import type { LoopRun } from "../../stores/process/selectors";

export interface IterationsLabel {
  // The passes playing, counted from 1.
  passes: string;
  // The loop's pass count, when every run agrees on a known one.
  count: number | undefined;
}

export function iterationsLabel(runs: readonly LoopRun[]): IterationsLabel | undefined {
  if (runs.length === 0) return undefined;
  const shown = [...new Set(runs.map((run) => run.iteration + 1))].sort((a, b) => a - b);
  const passes = shown.length <= 3 ? shown.join(", ") : `${shown[0]}\u2013${shown[shown.length - 1]}`;
  const first = runs[0]!.count;
  const agreed = first !== null && runs.every((run) => run.count === first);
  return { passes, count: agreed ? first : undefined };
}
