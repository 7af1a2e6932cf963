// What stands behind an item too narrow to show its thumbnail: a dashed box in its clip's colour with the
// clip's name band, so that the item can still be seen and told apart.
import { Show } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { paletteColorCss } from "../../vocabulary/colors";
import { clipDisplayName } from "../../vocabulary/input_paths";
import { useInstanceClip } from "../thumbs/instance_path";
import { ThumbFrame } from "../thumbs/thumb_frame";

export interface TimelineItemPadProps {
  // The timeline and the instance of it that the item shows.
  clip: ClipId;
  instance: InstanceId;
  playing: boolean;
}

// A clip without a colour would read as the first swatch through the palette, so it is grey here instead.
const noColour = "#888";

export function TimelineItemPad(props: TimelineItemPadProps) {
  const found = useInstanceClip(
    () => props.clip,
    () => props.instance,
  );
  return (
    <Show when={found()?.clip}>
      {(clip) => {
        const colour = () => (clip().color ? paletteColorCss(clip().color) : noColour);
        return (
          <div class="timeline-item-pad" style={{ "--thumb-color": colour() }}>
            <div class="timeline-item-pad-header">
              <ThumbFrame name={clipDisplayName(clip())} kind={clip().kind} color={colour()} playing={props.playing} />
            </div>
          </div>
        );
      }}
    </Show>
  );
}
