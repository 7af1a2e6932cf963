import { describe, expect, it } from "vitest";
import {
  closedPath,
  coordinate,
  ghostCombinations,
  polylinePath,
  prefixedPath,
  reachList,
  type ParamSetting,
} from "../../../../src/mixer/devices/device_view_model";

describe("reach lists", () => {
  it.each<[string, ParamSetting, number[]]>([
    ["a real range gives both ends", { value: 4, range: { min: 2, max: 8 } }, [2, 8]],
    ["a collapsed range gives the value", { value: 4, range: { min: 4, max: 4 } }, [4]],
    ["no range gives the value", { value: 4, range: undefined }, [4]],
    ["a driven parameter's collapsed range gives its end", { value: undefined, range: { min: 3, max: 3 } }, [3]],
    ["nothing gives nothing", { value: undefined, range: undefined }, []],
  ])("%s", (_name, setting, expected) => {
    expect(reachList(setting)).toEqual(expected);
  });
});

describe("ghost combinations", () => {
  it.each<[string, number[][], (number | undefined)[], number]>([
    ["one parameter with a range", [[2, 8]], [4], 2],
    ["one parameter at its only value", [[4]], [4], 0],
    ["two parameters with ranges", [[2, 8], [0, 1]], [4, 0.5], 4],
    ["two parameters, one without a range", [[2, 8], [0.5]], [4, 0.5], 2],
    ["four parameters with ranges", [[0, 1], [2, 3], [4, 5], [6, 7]], [0.5, 2.5, 4.5, 6.5], 16],
    ["four parameters, two without ranges", [[0, 1], [2], [4, 5], [6]], [0.5, 2, 4.5, 6], 4],
    ["a driven parameter matches no current combination", [[4]], [undefined], 1],
  ])("%s", (_name, lists, current, count) => {
    expect(ghostCombinations(lists, current)).toHaveLength(count);
  });

  it("draws each distinct combination once and never the current one", () => {
    // The second parameter's range ends at its value: the combination [8, 1] would be the one drawn now.
    expect(
      ghostCombinations(
        [
          [8, 8, 2],
          [1, 3],
        ],
        [8, 1],
      ),
    ).toEqual([
      [8, 3],
      [2, 1],
      [2, 3],
    ]);
    expect(ghostCombinations([[1, 2], []], [1, 1])).toEqual([]);
  });
});

describe("path texts", () => {
  it.each([
    [0, "0.00"],
    [1.006, "1.01"],
    [12.5, "12.50"],
    [-0.004, "0.00"],
    [-0.006, "-0.01"],
    [-130, "-130.00"],
    [99.999, "100.00"],
  ])("writes %s as %s", (value, text) => {
    expect(coordinate(value)).toBe(text);
  });

  it("joins points into a line and closes an area through its corners", () => {
    const line = polylinePath([0, 50, 100], [100, 25.125, 0]);
    expect(line).toBe("M0.00,100.00 L50.00,25.13 L100.00,0.00");
    expect(closedPath(line, [[100, 100]])).toBe(`${line} L100.00,100.00 Z`);
    expect(closedPath("", [[100, 100]])).toBe("");
  });

  it("writes each y after its point's prefix, as far as the count reaches", () => {
    const prefixes = ["M0.00,", " L50.00,", " L100.00,"];
    expect(prefixedPath(prefixes, [100, 25.125, 0])).toBe("M0.00,100.00 L50.00,25.13 L100.00,0.00");
    expect(prefixedPath(prefixes, [100, 25.125, 0, 7], 2)).toBe("M0.00,100.00 L50.00,25.13");
  });
});
