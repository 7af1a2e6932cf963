// Plays a clip from its row; when it cannot, it says why on hover and does nothing.
import { BsPlayCircleFill } from "solid-icons/bs";
import { Show } from "solid-js";
import { useHoverTooltip } from "../../controls/hover_tooltip";

export interface ClipPlayButtonProps {
  blocked: string | undefined;
  onPlay: () => void;
}

export function ClipPlayButton(props: ClipPlayButtonProps) {
  const tooltip = useHoverTooltip(() => props.blocked, { when: () => props.blocked !== undefined });
  return (
    <>
      <button
        ref={tooltip.setRef}
        type="button"
        class="clip-play-button"
        classList={{ blocked: props.blocked !== undefined }}
        aria-label={props.blocked ?? "Play"}
        aria-disabled={props.blocked !== undefined ? "true" : undefined}
        onMouseEnter={tooltip.onMouseEnter}
        onMouseLeave={tooltip.onMouseLeave}
        onClick={(event) => {
          // The row is not selected by a click on its play button.
          event.stopPropagation();
          if (props.blocked === undefined) props.onPlay();
        }}
      >
        <BsPlayCircleFill aria-hidden="true" />
      </button>
      <Show when={props.blocked !== undefined}>
        <tooltip.Tooltip />
      </Show>
    </>
  );
}
