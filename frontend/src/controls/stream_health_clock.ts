// The project window's clock for stream conditions: it ticks every 250 ms while any clip has a condition
// recent enough to show, and stops once none has, so markers go away on time without a timer left running.
import { type Accessor, createEffect, createMemo, createSignal, onCleanup } from "solid-js";
import type { ClipId } from "../backend/protocol/values";
import { type ConditionTime, recentConditions, type StreamHealth } from "../stores/process/stream_health";

export const streamHealthTickMs = 250;

export interface ClipStreamHealth {
  // Newest first.
  active: ConditionTime[];
  health: StreamHealth | undefined;
}

export function createStreamHealthClock(
  healths: Accessor<Readonly<Record<ClipId, StreamHealth>>>,
  // Wall-clock milliseconds, the clock the conditions are stamped with.
  wallNow: () => number = Date.now,
): (clip: ClipId) => ClipStreamHealth {
  const [now, setNow] = createSignal(wallNow());
  // A condition stamped after the last tick counts as recent, so a report after a quiet spell starts the clock.
  const anyActive = createMemo(() =>
    Object.values(healths()).some((health) => recentConditions(health, now()).length > 0),
  );
  createEffect(() => {
    if (!anyActive()) return;
    const timer = setInterval(() => setNow(wallNow()), streamHealthTickMs);
    onCleanup(() => clearInterval(timer));
  });
  return (clip) => {
    const health = healths()[clip];
    return { active: health ? recentConditions(health, now()) : [], health };
  };
}
