import { describe, expect, it } from "vitest";
import { clipSearchScore } from "../../../../src/editors/containers/clip_search";

describe("clipSearchScore", () => {
  it.each<[string, string, string, number | undefined]>([
    ["an equal name", "kick", "kick", 10000],
    ["a prefix, less the letters past it", "kick 2", "kick", 7998],
    ["a run inside, less ten per index and the extra letters", "big kick", "kick", 5956],
    ["a run at a later index", "snare kick", "kick", 5934],
    // b at 0 (20 + 8), d at 5 (20 + 8); span 6 less 2 twice, 7 extra letters, first at 0.
    ["letters in order, each at a word start", "bass drum", "bd", 1041],
    // s at 0 (20 + 8), n at 1 (20 + 12), r at 3 (20); span 4 less 3 doubled, 2 extra, first 0.
    ["a letter right after the last match", "snare", "snr", 1076],
    // After "-", "_", "/" and ".": each counts as a word start.
    ["word starts after separators", "a-b_c/d.e", "abcde", 1000 + 5 * 28 - 2 * 4 - 4],
    // x at 2 (20), y at 4 (20): span 3 less 2 doubled, 3 extra, first at 2.
    ["a late first match", "abxcy", "xy", 1000 + 40 - 2 - 3 - 2],
    ["letters out of order", "drum", "md", undefined],
    ["a letter the name lacks", "kick", "kz", undefined],
    ["a query longer than the name", "hat", "hats", undefined],
  ])("scores %s", (_case, name, query, expected) => {
    expect(clipSearchScore(name, query)).toBe(expected);
  });

  it("ranks whole, prefix, contained and scattered matches in that order", () => {
    const names = ["kxixcxk", "big kick", "kick", "kick 2"];
    const ranked = [...names].sort((a, b) => (clipSearchScore(b, "kick") ?? 0) - (clipSearchScore(a, "kick") ?? 0));
    expect(ranked).toEqual(["kick", "kick 2", "big kick", "kxixcxk"]);
  });
});
