// How a streamed clip has fared: how often each stream condition occurred and when it last did (wall-clock
// milliseconds), with what views show of it.
import type { ClipId } from "../../backend/protocol/values";

export type StreamCondition = "starved" | "failed" | "exhausted";

export interface StreamHealth {
  counts: Record<StreamCondition, number>;
  starvedAt?: number;
  failedAt?: number;
  exhaustedAt?: number;
}

export interface StreamConditionInfo {
  condition: StreamCondition;
  label: string;
  remedy: string;
}

// In this order wherever conditions are listed or tie.
export const streamConditions: readonly StreamConditionInfo[] = [
  { condition: "starved", label: "Starved", remedy: "Raise prefetch, or use wav/flac for late loop points." },
  { condition: "failed", label: "Failed", remedy: "Check that the asset file is present and decodable." },
  {
    condition: "exhausted",
    label: "Lane exhausted",
    remedy: "Raise stream lanes, or reduce concurrent streamed clips.",
  },
];

// How long a condition counts as recent after its latest occurrence.
export const recentWindowMs = 6000;

const atKey = {
  starved: "starvedAt",
  failed: "failedAt",
  exhausted: "exhaustedAt",
} as const satisfies Record<StreamCondition, keyof StreamHealth>;

export function conditionAt(health: StreamHealth, condition: StreamCondition): number | undefined {
  return health[atKey[condition]];
}

export function conditionCount(health: StreamHealth, condition: StreamCondition): number {
  return health.counts[condition];
}

// One more occurrence of the condition for the clip, at `now`.
export function addCondition(
  healths: Record<ClipId, StreamHealth>,
  clip: ClipId,
  condition: StreamCondition,
  now: number,
): void {
  const health = (healths[clip] ??= { counts: { starved: 0, failed: 0, exhausted: 0 } });
  health.counts[condition] += 1;
  health[atKey[condition]] = now;
}

export interface ConditionTime {
  condition: StreamConditionInfo;
  at: number;
}

function seenConditions(health: StreamHealth): ConditionTime[] {
  const seen: ConditionTime[] = [];
  for (const condition of streamConditions) {
    const at = conditionAt(health, condition.condition);
    if (at !== undefined) seen.push({ condition, at });
  }
  return seen;
}

// The conditions that occurred no more than `window` before `now`, newest first.
export function recentConditions(health: StreamHealth, now: number, window: number = recentWindowMs): ConditionTime[] {
  // The sort is stable, so equal times keep the table's order.
  return seenConditions(health)
    .filter((seen) => now - seen.at <= window)
    .sort((a, b) => b.at - a.at);
}

// The condition seen last (the first in table order on equal times), or nothing when none was seen.
export function latestCondition(health: StreamHealth): ConditionTime | undefined {
  let latest: ConditionTime | undefined;
  for (const seen of seenConditions(health)) {
    if (latest === undefined || seen.at > latest.at) latest = seen;
  }
  return latest;
}

// "just now", "12s ago" or "3m ago" for a time `at` before `now` (milliseconds).
export function formatAgo(now: number, at: number): string {
  const seconds = Math.max(0, Math.round((now - at) / 1000));
  if (seconds < 1) return "just now";
  if (seconds < 60) return `${seconds}s ago`;
  return `${Math.floor(seconds / 60)}m ago`;
}
