// One row of a tree: indent and chevron, optional icon, the editable label with its hover tooltip, and
// optional trailing parts.
import { createEffect, createSignal, createUniqueId, type JSX, onCleanup, Show } from "solid-js";
import { useHoverTooltip } from "../hover_tooltip";
import { LabelTextEditor } from "./label_text_editor";
import type { DropPosition } from "./tree_model";
import "./tree.css";

export interface TreeRowProps {
  depth: number;
  label: string;
  icon?: JSX.Element | undefined;
  trailing?: JSX.Element | undefined;
  tooltip?: string | undefined;
  selected: boolean;
  hasChildren: boolean;
  // Whether the chevron shows on a row without children.
  alwaysShowArrow?: boolean | undefined;
  expanded: boolean;
  onClick: (event: MouseEvent) => void;
  onContextMenu?: ((event: MouseEvent) => void) | undefined;
  onRename?: ((text: string) => void) | undefined;
  onToggleExpand: () => void;
  onPointerDown?: ((event: PointerEvent) => void) | undefined;
  // Rows are being dragged (any of them).
  isDragging: boolean;
  // This row is one of those dragged.
  dragged?: boolean | undefined;
  dropPosition?: DropPosition | undefined;
  registerElement?: ((element: HTMLElement | undefined) => void) | undefined;
}

export function ChevronRight() {
  return (
    <svg width="1em" height="1em" viewBox="0 0 16 16" aria-hidden="true">
      <path d="M6 3.5 10.5 8 6 12.5" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" />
    </svg>
  );
}

export function TreeRow(props: TreeRowProps) {
  const [editing, setEditing] = createSignal(false);
  const tooltipId = createUniqueId();
  const tooltip = useHoverTooltip(() => props.tooltip, {
    delayed: true,
    when: () => !!props.tooltip && !props.isDragging && !editing(),
  });
  // An open tooltip closes once its text is gone.
  createEffect(() => {
    if (!props.tooltip) tooltip.onMouseLeave();
  });
  let element: HTMLDivElement | undefined;
  onCleanup(() => props.registerElement?.(undefined));

  return (
    <div
      ref={(row) => {
        element = row;
        props.registerElement?.(element);
      }}
      class="tree-row"
      classList={{
        selected: props.selected,
        dragging: !!props.dragged,
        "drop-before": props.dropPosition === "before",
        "drop-after": props.dropPosition === "after",
        "drop-inside": props.dropPosition === "inside",
      }}
      style={{ "--tree-drop-line-left": `${props.depth * 16 + 16}px` }}
      data-tree-depth={props.depth}
      aria-describedby={props.tooltip ? tooltipId : undefined}
      onClick={(event) => {
        event.stopPropagation();
        props.onClick(event);
      }}
      onContextMenu={(event) => {
        if (!props.onContextMenu) return;
        event.stopPropagation();
        props.onContextMenu(event);
      }}
      onPointerDown={(event) => props.onPointerDown?.(event)}
    >
      <div class="tree-row-indent" style={{ "padding-left": `${props.depth * 16}px` }}>
        <div
          class="tree-row-chevron"
          classList={{ expanded: props.expanded, hidden: !props.hasChildren && !props.alwaysShowArrow }}
          onClick={(event) => {
            event.stopPropagation();
            props.onToggleExpand();
          }}
        >
          <ChevronRight />
        </div>
      </div>
      <Show when={props.icon}>
        <div class="tree-row-icon">{props.icon}</div>
      </Show>
      <div
        class="tree-row-label"
        ref={tooltip.setRef}
        onMouseEnter={tooltip.onMouseEnter}
        onMouseLeave={tooltip.onMouseLeave}
      >
        <LabelTextEditor
          text={props.label}
          onChange={props.onRename}
          onEditingChange={(now) => {
            setEditing(now);
            if (now) tooltip.onMouseLeave();
          }}
        />
        {/* Only rows with a tooltip pay for one: a large tree has many rows without. */}
        <Show when={props.tooltip}>
          <tooltip.Tooltip />
        </Show>
      </div>
      <Show when={props.tooltip}>
        <span id={tooltipId} hidden>
          {props.tooltip}
        </span>
      </Show>
      <Show when={props.trailing}>
        <div class="tree-row-trailing">{props.trailing}</div>
      </Show>
    </div>
  );
}
