// Where the parts of a range lane and a boundary flag go, in pixels of the caller's positioned layer.

export type FlagSide = "left" | "right";

export interface LaneActive {
  x: number;
  width: number;
}

// The highlighted stretch; one whose end lies left of its start is empty rather than flipped.
export function laneActive(activeStart: number, activeEnd: number): LaneActive {
  const x = Math.round(activeStart);
  return { x, width: Math.max(0, Math.round(activeEnd) - x) };
}

export interface FlagGeometry {
  lineLeft: number;
  lineHeight: number;
  tabLeft: number;
  glyphX: number;
  glyphY: number;
}

// A left tab hangs left of the line with its right column on it; a right tab hangs right from the line.
export function flagGeometry(x: number, side: FlagSide, lineTop: number, top: number, height: number): FlagGeometry {
  const line = Math.round(x);
  return {
    lineLeft: line,
    lineHeight: top - lineTop,
    tabLeft: side === "left" ? line - height + 1 : line,
    glyphX: side === "left" ? line - height / 2 : line + height / 2,
    glyphY: top + height / 2,
  };
}
