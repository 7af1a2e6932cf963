// Note activity on a canvas, one thin row per pitch of the shared pitch window. It draws on the page's frame
// loop only when the activity, the window or the size changed, or while a flash or a fade runs.
import { type Accessor, createSignal, For, onCleanup, onMount, Show } from "solid-js";
import type { NoteActivity } from "../../backend/protocol/process";
import { onAnimationFrame } from "../../platform/animation_frame";
import { defaultEdgeHeight, type NoteMeterColors, NoteMeterState, octaveLabels } from "./note_meter_model";
import type { PitchWindow } from "./pitch_zoom_model";
import type { PitchZoom } from "./pitch_zoom";
import "./note_meter.css";

export interface NoteMeterProps {
  activity: Accessor<NoteActivity | undefined>;
  zoom: PitchZoom;
  labels?: boolean | undefined;
}

function readColors(root: HTMLElement): NoteMeterColors {
  const style = getComputedStyle(root);
  const read = (name: string) => style.getPropertyValue(name).trim();
  const edgeHeight = Number.parseFloat(read("--note-meter-edge-height"));
  return {
    whiteRow: read("--note-meter-white-row-color"),
    blackRow: read("--note-meter-black-row-color"),
    octaveTick: read("--note-meter-octave-tick-color"),
    edgeHeight: Number.isFinite(edgeHeight) ? edgeHeight : defaultEdgeHeight,
  };
}

export function NoteMeter(props: NoteMeterProps) {
  let root!: HTMLDivElement;
  let canvas!: HTMLCanvasElement;
  const state = new NoteMeterState();
  const [cssHeight, setCssHeight] = createSignal(0);
  props.zoom.track(() => props.activity());

  onMount(() => {
    const colors = readColors(root);
    const context = canvas.getContext("2d");
    // The first frame draws: nothing has been drawn yet.
    let seen: NoteActivity | undefined | null = null;
    let drawnWindow: PitchWindow | undefined;
    let drawnWidth = -1;
    let drawnHeight = -1;

    const stop = onAnimationFrame((time) => {
      const now = time / 1000;
      const ratio = window.devicePixelRatio || 1;
      const width = Math.round(root.clientWidth * ratio);
      const height = Math.round(root.clientHeight * ratio);
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
      setCssHeight(root.clientHeight);
      const activity = props.activity();
      const changed = activity !== seen;
      if (changed) {
        state.intake(activity, now);
        seen = activity;
      }
      const shown = props.zoom.window();
      const moved = shown !== drawnWindow || width !== drawnWidth || height !== drawnHeight;
      if (!changed && !moved && !state.animating(now)) return;
      drawnWindow = shown;
      drawnWidth = width;
      drawnHeight = height;
      if (context) state.draw(context, shown, width, height, ratio, colors, now);
    });
    onCleanup(stop);
  });

  return (
    <div class="note-activity-meter" ref={root}>
      <canvas class="note-activity-meter-rows" ref={canvas} />
      <Show when={props.labels}>
        <For each={octaveLabels(props.zoom.window(), cssHeight())}>
          {(label) => (
            <span class="note-activity-meter-label" style={{ bottom: `${label.bottom * 100}%` }}>
              {label.text}
            </span>
          )}
        </For>
      </Show>
    </div>
  );
}
