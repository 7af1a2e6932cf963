// The column widths of a project window: their limits, the clip column's share and the window's minimum.
export interface ColumnLimits {
  initial: number;
  min: number;
  max: number;
}

export const explorerColumn: ColumnLimits = { initial: 260, min: 180, max: 600 };
export const inspectorColumn: ColumnLimits = { initial: 300, min: 240, max: 600 };
export const modulationColumn: ColumnLimits = { initial: 340, min: 280, max: 600 };

// The clip column never gets narrower.
export const clipColumnMinimum = 400;

export function clampWidth(width: number, min: number, max: number): number {
  return Math.round(Math.max(min, Math.min(max, width)));
}

// A column grows only as far as the clip column can give up space above its minimum.
export function columnMaximum(limits: ColumnLimits, current: number, clipWidth: number): number {
  return Math.min(limits.max, current + Math.max(0, clipWidth - clipColumnMinimum));
}

export interface LayoutWidths {
  explorer: number;
  inspector: number;
  modulation: number;
  modulationOpen: boolean;
  // The grid's column gap; the four columns have three gaps, the closed modulation column included.
  gap: number;
}

export function minimumWindowWidth(widths: LayoutWidths): number {
  const modulation = widths.modulationOpen ? widths.modulation : 0;
  return Math.ceil(widths.explorer + widths.inspector + modulation + 3 * widths.gap + clipColumnMinimum);
}
