// One channel's waveform: peaks asked for at the canvas's width whenever what they depend on changes, the
// last ones kept on screen while newer ones are on their way, and repainted on every change of size, peaks or
// colours. Errors that mean the asset cannot be read leave the canvas clear; any other rises to the window.
import { createEffect, createMemo, createResource } from "solid-js";
import { isAssetReadError, isUnknownEntityError, sendQuery } from "../../backend/client";
import type { ProjectId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import { createElementSize } from "./element_size";
import type { WaveformStackProps } from "./waveform_stack";
import {
  drawWaveform,
  type Peak,
  type PeaksKey,
  peaksQuery,
  regionsToDraw,
  samePeaksKey,
  type ColorRegion,
} from "./waveform_model";

export interface WaveformChannelProps extends WaveformStackProps {
  channel: number;
}

async function fetchPeaks(project: ProjectId, key: PeaksKey): Promise<Peak[] | undefined> {
  const query = peaksQuery(key);
  if (!query) return [];
  try {
    const answer = await sendQuery({ scope: "project", id: project, query });
    return answer.type === "audio_peaks" ? answer.peaks : undefined;
  } catch (error) {
    if (isUnknownEntityError(error) || isAssetReadError(error)) return undefined;
    throw error;
  }
}

function paint(
  canvas: HTMLCanvasElement,
  width: number,
  height: number,
  peaks: readonly Peak[] | undefined,
  regions: readonly ColorRegion[],
  duration: number,
): void {
  // The backing store has the screen's pixels while the drawing keeps one peak per CSS column.
  const ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const context = canvas.getContext("2d");
  if (!context) return;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  drawWaveform(context, peaks, regions, duration, width, height);
}

export function WaveformChannel(props: WaveformChannelProps) {
  const document = useDocument();
  const { ref, size } = createElementSize();
  const key = createMemo<PeaksKey, PeaksKey | undefined>(
    () => ({
      asset: props.asset,
      content: props.content,
      failed: document.failedAssetScans.includes(props.asset),
      channel: props.channel,
      range: { start: Math.floor(props.range.start), duration: Math.floor(props.range.duration) },
      width: size().width,
      normalize: props.normalize ?? false,
    }),
    undefined,
    { equals: samePeaksKey },
  );
  // A resource drops the answer of a key that a newer key has replaced, and keeps its last value meanwhile.
  const [peaks] = createResource(key, (current) => fetchPeaks(document.project_id, current));

  let canvas: HTMLCanvasElement | undefined;
  createEffect(() => {
    const { width, height } = size();
    const shown = peaks.latest;
    const duration = key().range.duration;
    const regions = regionsToDraw(props.colorRegions, duration, props.backgroundColor, props.waveformColor);
    if (canvas) paint(canvas, width, height, shown, regions, duration);
  });

  return (
    <div ref={ref} class="waveform-viewport waveform-channel">
      <canvas ref={canvas} class="waveform-canvas" height={0} />
    </div>
  );
}
