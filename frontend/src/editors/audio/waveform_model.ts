// What a waveform canvas shows: the peak query for one channel at the canvas's width, and the drawing of the
// peaks, one vertical segment per column, tinted by colour regions. Plain arithmetic over a 2-D context the
// caller gives; no Solid, no DOM.
import type { ProjectQuery } from "../../backend/protocol/query";
import type { AssetId } from "../../backend/protocol/values";

// Sample frames of the asset, whole numbers.
export interface FrameRange {
  start: number;
  duration: number;
}

// Frames counted from the range's start; drawn in list order, later regions over earlier ones.
export interface ColorRegion {
  start: number;
  end: number;
  backgroundColor?: string | undefined;
  waveformColor: string;
}

// The smallest and largest sample value of one pixel column (full scale is 1).
export interface Peak {
  min: number;
  max: number;
}

// Everything whose change asks for fresh peaks. `content` and `failed` are not sent: they are here so that a
// re-imported, changed or newly unreadable file is asked for again.
export interface PeaksKey {
  asset: AssetId;
  content: string;
  failed: boolean;
  channel: number;
  range: FrameRange;
  width: number;
  normalize: boolean;
}

export function samePeaksKey(a: PeaksKey, b: PeaksKey): boolean {
  return (
    a.asset === b.asset &&
    a.content === b.content &&
    a.failed === b.failed &&
    a.channel === b.channel &&
    a.range.start === b.range.start &&
    a.range.duration === b.range.duration &&
    a.width === b.width &&
    a.normalize === b.normalize
  );
}

// The query for the key's peaks, or nothing when there is no column to fill.
export function peaksQuery(key: PeaksKey): Extract<ProjectQuery, { action: "audio_peaks" }> | undefined {
  if (!(key.width > 0)) return undefined;
  return {
    action: "audio_peaks",
    asset: key.asset,
    channel: key.channel,
    start: key.range.start,
    duration: key.range.duration,
    pixels: Math.ceil(key.width),
    normalize: key.normalize,
  };
}

// The given regions; else one region over the whole range in the two colours; else none.
export function regionsToDraw(
  colorRegions: readonly ColorRegion[] | undefined,
  duration: number,
  backgroundColor: string | undefined,
  waveformColor: string | undefined,
): readonly ColorRegion[] {
  if (colorRegions && colorRegions.length > 0) return colorRegions;
  if (waveformColor !== undefined) return [{ start: 0, end: duration, backgroundColor, waveformColor }];
  return [];
}

// The part of a 2-D canvas context the drawing uses; a browser's context is one.
export interface WaveformCanvas {
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  clearRect(x: number, y: number, width: number, height: number): void;
  fillRect(x: number, y: number, width: number, height: number): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  stroke(): void;
}

// Clears `width` × `height` and draws each region over the columns it covers: its background, a centre line
// and one path of segments, the magnitude of a column's maximum above the line and of its minimum below it.
// Without peaks, or with a range of no frames, the canvas stays clear.
export function drawWaveform(
  canvas: WaveformCanvas,
  peaks: readonly Peak[] | undefined,
  regions: readonly ColorRegion[],
  duration: number,
  width: number,
  height: number,
): void {
  canvas.clearRect(0, 0, width, height);
  if (!peaks || peaks.length === 0 || !(duration > 0)) return;
  const mid = height / 2;
  const columns = peaks.length;
  for (const region of regions) {
    const c0 = Math.floor((region.start / duration) * columns);
    const c1 = Math.ceil((region.end / duration) * columns);
    if (region.backgroundColor !== undefined) {
      canvas.fillStyle = region.backgroundColor;
      canvas.fillRect(c0, 0, c1 - c0, height);
    }
    canvas.strokeStyle = region.waveformColor;
    canvas.lineWidth = 1;
    canvas.beginPath();
    canvas.moveTo(c0, mid);
    canvas.lineTo(c1, mid);
    canvas.stroke();

    canvas.beginPath();
    const last = Math.min(c1, columns);
    for (let i = Math.max(c0, 0); i < last; i++) {
      const peak = peaks[i] as Peak;
      const x = i + 0.5;
      canvas.moveTo(x, Math.round(mid - Math.abs(peak.max) * mid));
      canvas.lineTo(x, Math.round(mid + Math.abs(peak.min) * mid));
    }
    canvas.stroke();
  }
}
