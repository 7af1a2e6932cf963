// A pitch zoom for one view, stepped on the page's frame loop for its owner's lifetime; each meter hands it
// its activity, read on every frame until that meter goes away.
import { type Accessor, createSignal, getOwner, onCleanup } from "solid-js";
import type { NoteActivity } from "../../backend/protocol/process";
import { onAnimationFrame } from "../../platform/animation_frame";
import { type PitchWindow, PitchZoomModel } from "./pitch_zoom_model";

export interface PitchZoom {
  window: Accessor<PitchWindow>;
  track(activity: Accessor<NoteActivity | undefined>): void;
}

export function createPitchZoom(): PitchZoom {
  const model = new PitchZoomModel();
  const tracked = new Set<Accessor<NoteActivity | undefined>>();
  const [window, setWindow] = createSignal<PitchWindow>(model.window(), {
    equals: (a, b) => a.low === b.low && a.high === b.high,
  });

  function* soundingPitches(): Generator<number> {
    for (const activity of tracked) for (const note of activity()?.pitches ?? []) yield note.pitch;
  }

  const stop = onAnimationFrame((time, seconds) => setWindow(model.advance(time / 1000, seconds, soundingPitches())));
  onCleanup(stop);

  return {
    window,
    track(activity) {
      // A fresh entry per call, so one getter tracked twice is dropped once per owner.
      const entry: Accessor<NoteActivity | undefined> = () => activity();
      tracked.add(entry);
      if (getOwner()) onCleanup(() => tracked.delete(entry));
    },
  };
}
