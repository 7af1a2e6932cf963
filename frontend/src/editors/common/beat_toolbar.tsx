// The snap controls of the beat editors' toolbars: the step, triplets and off, on the window's setting.
import { For } from "solid-js";
import { snapBases } from "./beat_grid_model";
import { setSnapSetting, snapSetting } from "./snap_setting";
import "./beat_toolbar.css";

export function BeatToolbar() {
  return (
    <>
      <span class="beat-toolbar-label">Snap</span>
      <div class="beat-segmented">
        <For each={snapBases}>
          {(entry) => (
            <button
              type="button"
              classList={{ on: !snapSetting().off && snapSetting().base === entry.base }}
              onClick={() => setSnapSetting({ base: entry.base, off: false })}
            >
              {entry.label}
            </button>
          )}
        </For>
      </div>
      <div class="beat-segmented">
        <button
          type="button"
          classList={{ on: snapSetting().triplet && !snapSetting().off }}
          onClick={() => setSnapSetting({ triplet: !snapSetting().triplet })}
        >
          T
        </button>
      </div>
      <div class="beat-segmented">
        <button
          type="button"
          classList={{ on: snapSetting().off }}
          onClick={() => setSnapSetting({ off: !snapSetting().off })}
        >
          Off
        </button>
      </div>
    </>
  );
}
