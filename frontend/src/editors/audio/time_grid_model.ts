// Where a seconds ruler puts its ticks: power-of-two steps of a second that keep ticks 50 to 120 pixels
// apart where they can, every second tick a labelled main tick. Plain arithmetic.

export interface Tick {
  // Pixels from the grid's left edge.
  x: number;
  isMainTick: boolean;
  secs: number;
}

export const minTickSpacing = 50;
export const maxTickSpacing = 120;
// The finest step, even where ticks then stand more than the maximum apart.
export const finestTickStep = 0.125;

export function tickStep(pixelsPerSecond: number): number {
  let step = 1;
  while (step * pixelsPerSecond < minTickSpacing) step *= 2;
  while (step * pixelsPerSecond > maxTickSpacing && step > finestTickStep) step /= 2;
  return step;
}

// The ticks from `position` to `position` + `duration` seconds across `width` pixels; none until both the
// width and the duration are above 0.
export function timeGridTicks(position: number, duration: number, width: number): Tick[] {
  if (!(width > 0) || !(duration > 0) || !Number.isFinite(position) || !Number.isFinite(duration)) return [];
  const step = tickStep(width / duration);
  const end = position + duration;
  const ticks: Tick[] = [];
  // Multiples of the step, counted rather than summed, so no error builds up along a long ruler.
  for (let k = Math.ceil(position / step); k * step <= end; k++) {
    const secs = k * step;
    const x = ((secs - position) / duration) * width;
    if (x < 0 || x > width) continue;
    ticks.push({ x, isMainTick: Math.abs(secs % (2 * step)) < 0.0001, secs });
  }
  return ticks;
}

// Two decimals, with a whole number's ".00" dropped: 0s, 0.25s, 1.50s, 2s.
export function tickLabel(secs: number): string {
  return `${secs.toFixed(2).replace(/\.00$/, "")}s`;
}
