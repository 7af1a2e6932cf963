// The repeated passes of a loop drawn across its thumbnail's span. Pure.
import type { LanePass } from "./lane_extents";

export interface LoopPass {
  index: number;
  // Where this pass's body starts, in the thumbnail's axis units.
  bodyStart: number;
  // The stretch of the span this pass owns; the first also owns the head before it.
  slot: { from: number; to: number };
  // The stretch its child's thumbnail is drawn over, head and tail included.
  window: { from: number; to: number };
}

export function loopPasses(pass: LanePass, span: number, bodyStart: number, limit: number): LoopPass[] {
  const length = pass.length.min;
  if (!(length > 0) || !Number.isFinite(length)) return [];
  const head = Math.min(pass.head.max, bodyStart);
  const reach = Number.isFinite(Math.max(length, pass.tailEnd.max)) ? Math.max(length, pass.tailEnd.max) : length;
  const count = Math.max(0, Math.min(Math.ceil((span - bodyStart) / length), limit));
  const passes: LoopPass[] = [];
  for (let index = 0; index < count; index++) {
    const start = bodyStart + index * length;
    const slot = { from: index === 0 ? 0 : start, to: Math.min(start + length, span) };
    if (slot.to <= slot.from) continue;
    passes.push({ index, bodyStart: start, slot, window: { from: start - head, to: start + reach } });
  }
  return passes;
}
