import { describe, expect, it } from "vitest";
import {
  formatAgo,
  latestCondition,
  recentConditions,
  type StreamHealth,
} from "../../../../src/stores/process/stream_health";

function health(times: Partial<Pick<StreamHealth, "starvedAt" | "failedAt" | "exhaustedAt">>): StreamHealth {
  return { counts: { starved: 1, failed: 1, exhausted: 1 }, ...times };
}

describe("formatAgo", () => {
  it.each([
    [400, "just now"],
    [499, "just now"],
    [500, "1s ago"],
    [59_499, "59s ago"],
    [59_600, "1m ago"],
    [119_000, "1m ago"],
    [120_000, "2m ago"],
    [-5_000, "just now"],
  ])("%i ms ago gives %s", (elapsed, expected) => {
    expect(formatAgo(1_000_000, 1_000_000 - elapsed)).toBe(expected);
  });
});

describe("recentConditions", () => {
  it("lists conditions within the window, newest first, the edge included", () => {
    const seen = health({ starvedAt: 4_000, failedAt: 9_000, exhaustedAt: 3_999 });
    expect(recentConditions(seen, 10_000).map((recent) => [recent.condition.label, recent.at])).toEqual([
      ["Failed", 9_000],
      ["Starved", 4_000],
    ]);
    expect(recentConditions(seen, 10_000, 1_000).map((recent) => recent.condition.condition)).toEqual(["failed"]);
    expect(recentConditions(health({}), 10_000)).toEqual([]);
  });
});

describe("latestCondition", () => {
  it.each<[string, Parameters<typeof health>[0], string | undefined]>([
    ["none seen", {}, undefined],
    ["the latest", { starvedAt: 1, failedAt: 3, exhaustedAt: 2 }, "failed"],
    ["a tie goes to the table's order", { failedAt: 5, exhaustedAt: 5 }, "failed"],
    ["a tie of all three", { starvedAt: 5, failedAt: 5, exhaustedAt: 5 }, "starved"],
  ])("%s", (_name, times, expected) => {
    expect(latestCondition(health(times))?.condition.condition).toBe(expected);
  });
});
