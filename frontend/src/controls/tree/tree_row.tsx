// One row of a tree: indent and chevron, optional icon, the editable label with its hover tooltip, and
// optional trailing parts.
import { createMemo, createSignal, createUniqueId, type JSX, onCleanup, Show } from "solid-js";
import { useHoverTooltip } from "../hover_tooltip";
import { EditableLabel } from "./editable_label";
import type { DropPosition } from "./tree_model";
import "./tree.css";

type HoverTooltip = ReturnType<typeof useHoverTooltip>;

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

export function TreeRow(props: TreeRowProps) {
  const [editing, setEditing] = createSignal(false);
  // Made on the row's first hover: most rows of a large tree are never hovered, and a hook made with each row
  // would slow its mounting.
  const [tooltip, setTooltip] = createSignal<HoverTooltip>();
  const tooltipId = createUniqueId();
  let label: HTMLDivElement | undefined;
  // Each part is read once per change, with its holder: a trailing part may keep state of its own.
  const icon = createMemo(() => {
    const drawn = props.icon;
    return drawn ? <div class="tree-row-icon">{drawn}</div> : undefined;
  });
  const trailing = createMemo(() => {
    const parts = props.trailing;
    return parts ? <div class="tree-row-trailing">{parts}</div> : undefined;
  });
  onCleanup(() => props.registerElement?.(undefined));

  function hoverTooltip(): HoverTooltip | undefined {
    let made = tooltip();
    if (!made && label) {
      made = useHoverTooltip(() => props.tooltip, {
        delayed: true,
        when: () => !!props.tooltip && !props.isDragging && !editing(),
      });
      made.setRef(label);
      setTooltip(made);
    }
    return made;
  }

  function onEditingChange(value: boolean): void {
    setEditing(value);
    if (value) tooltip()?.onMouseLeave();
  }

  return (
    <div
      ref={(row) => props.registerElement?.(row)}
      class="tree-row"
      classList={{
        selected: props.selected,
        dragging: !!props.dragged,
        "drop-before": props.dropPosition === "before",
        "drop-after": props.dropPosition === "after",
        "drop-inside": props.dropPosition === "inside",
      }}
      // One number per row: the indent and the drop line follow from it in the style sheet.
      style={{ "--tree-depth": props.depth }}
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
      <div class="tree-row-indent">
        <div
          class="tree-row-chevron"
          classList={{ expanded: props.expanded, hidden: !props.hasChildren && !props.alwaysShowArrow }}
          onClick={(event) => {
            event.stopPropagation();
            props.onToggleExpand();
          }}
        />
      </div>
      {icon()}
      <div
        class="tree-row-label"
        ref={label}
        onMouseEnter={(event) => hoverTooltip()?.onMouseEnter(event)}
        onMouseLeave={() => tooltip()?.onMouseLeave()}
      >
        <EditableLabel
          text={props.label}
          onChange={props.onRename ? (text) => props.onRename?.(text) : undefined}
          onEditingChange={onEditingChange}
        />
      </div>
      {/* Only rows with a tooltip pay for one: a large tree has many rows without. */}
      <Show when={props.tooltip}>
        <span id={tooltipId} hidden>
          {props.tooltip}
        </span>
        <Show when={tooltip()}>
          {(made) => {
            const Tooltip = made().Tooltip;
            return <Tooltip />;
          }}
        </Show>
      </Show>
      {trailing()}
    </div>
  );
}
