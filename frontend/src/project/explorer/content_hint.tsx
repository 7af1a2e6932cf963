// The faint label empty editors place over their empty area, and the two-line text of the stippled add
// buttons of container editors.
import type { JSX } from "solid-js";
import "./content_hint.css";

export interface ContentHintProps {
  left: number;
  right: number;
  top?: number;
  // Stretched to the bottom when absent.
  height?: number;
  children: JSX.Element;
}

export function contentHintStyle(props: Omit<ContentHintProps, "children">): JSX.CSSProperties {
  return {
    left: `${props.left}px`,
    width: `${Math.max(0, props.right - props.left)}px`,
    top: `${props.top ?? 0}px`,
    ...(props.height === undefined ? { bottom: "0" } : { height: `${props.height}px` }),
  };
}

export function ContentHint(props: ContentHintProps) {
  return (
    <div class="content-hint" aria-hidden="true" style={contentHintStyle(props)}>
      <span class="content-hint-text">{props.children}</span>
    </div>
  );
}

export function StippledAddHint(props: { children: JSX.Element }) {
  return (
    <>
      <span>{props.children}</span>
      <span class="stippled-add-button-hint-secondary">or drag from the Explorer</span>
    </>
  );
}
