// The coloured frame of a clip's thumbnail: a header band with the kind's icon and the clip's name, and the
// content below it. The content reports where its body starts, so the name starts above the body; the icon
// gives way first when the header is too narrow for both.
import { createEffect, createSignal, on, onCleanup, type JSX } from "solid-js";
import { clipIcon } from "../../project/explorer/kind_icons";
import { darkShade } from "../../vocabulary/colors";
import { BodyStartContext } from "./instance_path";
import { iconFits } from "./thumb_model";
import "./thumb_frame.css";

export interface ThumbFrameProps {
  name: string;
  kind: string;
  color: string;
  border?: boolean | undefined;
  playing?: boolean | undefined;
  children?: JSX.Element;
}

function pixels(value: string): number {
  const parsed = parseFloat(value);
  return Number.isFinite(parsed) ? parsed : 0;
}

export function ThumbFrame(props: ThumbFrameProps) {
  // Read once: whether the frame has content at all decides its shape for its whole life.
  const hasContent = "children" in props;
  const [bodyStart, setBodyStart] = createSignal<number | undefined>(undefined);
  const [iconHidden, setIconHidden] = createSignal(false);
  let header: HTMLDivElement | undefined;
  let icon: HTMLSpanElement | undefined;
  let name: HTMLSpanElement | undefined;
  // The icon's width and gap from when it was last shown: a hidden icon measures 0.
  let iconSpace = { width: 0, gap: 0 };

  function measure() {
    if (!header || !icon || !name) return;
    const style = getComputedStyle(header);
    if (!iconHidden()) {
      iconSpace = { width: icon.getBoundingClientRect().width, gap: pixels(style.columnGap) };
    }
    const fits = iconFits({
      paddingLeft: pixels(style.paddingLeft),
      paddingRight: pixels(style.paddingRight),
      iconWidth: iconSpace.width,
      gap: iconSpace.gap,
      nameWidth: name.scrollWidth,
      clientWidth: header.clientWidth,
    });
    setIconHidden(!fits);
  }

  createEffect(on([() => props.name, bodyStart], () => measure()));
  const observeHeader = (element: HTMLDivElement) => {
    header = element;
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => measure());
    observer.observe(element);
    onCleanup(() => observer.disconnect());
  };

  const headerStyle = (): JSX.CSSProperties => ({
    background: props.color,
    "--thumb-text-color": darkShade(props.color),
    "--body-start": `${(bodyStart() ?? 0) * 100}%`,
  });

  return (
    <div
      class="thumb-frame"
      classList={{
        "thumb-frame-header-only": !hasContent,
        "thumb-frame-bordered": props.border === true,
        "thumb-frame-playing": props.playing === true,
      }}
      style={{ "--thumb-color": props.color }}
    >
      <div ref={observeHeader} class="thumb-frame-header" style={headerStyle()}>
        <span
          ref={icon}
          class="thumb-frame-icon"
          classList={{ "thumb-frame-icon-hidden": iconHidden() }}
          aria-hidden="true"
        >
          {clipIcon(props.kind)}
        </span>
        <span ref={name} class="thumb-frame-name">
          {props.name}
        </span>
      </div>
      {hasContent && (
        <div class="thumb-frame-content">
          <BodyStartContext.Provider value={setBodyStart}>{props.children}</BodyStartContext.Provider>
        </div>
      )}
    </div>
  );
}
