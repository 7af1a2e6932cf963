// A generic tree of rows identified by opaque ids: selection by click (toggled and ranged), expansion, labels
// edited in place and rows moved by pointer drag with a before/after/inside indicator. It holds no data: the
// owner gives labels, icons, what may be dropped where and what a drop does.
import { createMemo, createSignal, For, type JSX, onCleanup, onMount } from "solid-js";
import { TreeRow } from "./tree_row";
import {
  clickSelection,
  type DropTarget,
  hasChildren,
  positionInRow,
  reachesThreshold,
  type TreeNode,
  visibleOrder,
} from "./tree_model";
import "./tree.css";

export interface DragPoint {
  clientX: number;
  clientY: number;
}

// Follows a drag of rows wherever the pointer goes, inside the tree or out of it.
export interface DragOutController {
  move(point: DragPoint, insideTree: boolean): void;
  drop(event: PointerEvent): void;
  cancel(): void;
}

// Lets a drag from outside (files from the system) aim at rows as a drag of rows would.
export interface TreeDropApi {
  locate(clientX: number, clientY: number): DropTarget | undefined;
  preview(target: DropTarget | undefined): void;
}

export interface TreeProps {
  roots: TreeNode[];
  label: (id: string) => string;
  icon?: (id: string) => JSX.Element | undefined;
  trailing?: (id: string) => JSX.Element | undefined;
  tooltip?: (id: string) => string | undefined;
  selection?: string[];
  onSelect?: (ids: string[]) => void;
  expandOnClick?: (id: string) => boolean;
  isExpanded?: (id: string) => boolean;
  onExpandedChange?: (id: string, expanded: boolean) => void;
  alwaysShowArrows?: boolean;
  onContextMenu?: (event: MouseEvent) => void;
  onRowContextMenu?: (id: string, event: MouseEvent) => void;
  onRename?: (id: string, text: string) => void;
  canRename?: (id: string) => boolean;
  onDrop?: (dragged: string[], target: string, position: DropTarget["position"]) => void;
  canDropInto?: (id: string) => boolean;
  dragOut?: (dragged: string[], event: PointerEvent) => DragOutController | undefined;
  dropController?: (api: TreeDropApi | undefined) => void;
}

interface PendingDrag {
  source: string;
  startX: number;
  startY: number;
  // None until the pointer has moved far enough.
  dragged: string[] | undefined;
}

export function Tree(props: TreeProps) {
  const [ownExpanded, setOwnExpanded] = createSignal<ReadonlySet<string>>(new Set());
  const [pending, setPending] = createSignal<PendingDrag>();
  const [dropTarget, setDropTarget] = createSignal<DropTarget>();
  const rowIds = new Map<Element, string>();
  let anchor: string | undefined;
  let justDragged = false;
  let lastPoint: DragPoint | undefined;
  let controller: DragOutController | undefined;
  let root: HTMLDivElement | undefined;

  const selection = () => props.selection ?? [];
  // Shared by the rows, each of which asks whether it is selected.
  const selected = createMemo(() => new Set(selection()));
  const dropPositionOf = (id: string) => {
    const target = dropTarget();
    return target?.id === id ? target.position : undefined;
  };
  const dragged = () => pending()?.dragged;
  const isExpanded = (id: string) => (props.isExpanded ? props.isExpanded(id) : ownExpanded().has(id));
  const canDropInto = (id: string) => props.canDropInto?.(id) ?? false;

  function setExpanded(id: string, expanded: boolean): void {
    if (props.onExpandedChange) {
      props.onExpandedChange(id, expanded);
      return;
    }
    const next = new Set(ownExpanded());
    if (expanded) next.add(id);
    else next.delete(id);
    setOwnExpanded(next);
  }
  const toggle = (id: string) => setExpanded(id, !isExpanded(id));

  function onRowClick(id: string, event: MouseEvent): void {
    if (!props.onSelect || justDragged) return;
    const modifiers = { toggle: event.ctrlKey || event.metaKey, range: event.shiftKey };
    const order = visibleOrder(props.roots, (node) => isExpanded(node));
    const result = clickSelection(selection(), order, anchor, id, modifiers);
    anchor = result.anchor;
    props.onSelect(result.selection);
    if (!modifiers.toggle && !modifiers.range && props.expandOnClick?.(id)) toggle(id);
  }

  function onBackgroundClick(): void {
    if (justDragged) return;
    anchor = undefined;
    props.onSelect?.([]);
  }

  function locate(clientX: number, clientY: number): DropTarget | undefined {
    const under = document.elementFromPoint(clientX, clientY);
    if (!under || !root?.contains(under)) return undefined;
    const row = under.closest(".tree-row");
    const id = row ? rowIds.get(row) : undefined;
    if (!row || id === undefined) return undefined;
    const box = row.getBoundingClientRect();
    const into = canDropInto(id);
    const position = positionInRow(box.height > 0 ? (clientY - box.top) / box.height : 0, into);
    if (into && position === "after") {
      const children = row.nextElementSibling;
      if (children?.classList.contains("tree-children") && children.classList.contains("expanded")) {
        const inner = children.querySelector(":scope > .tree-children-inner");
        const first = inner ? [...inner.children].find((child) => child.classList.contains("tree-row")) : undefined;
        const firstId = first ? rowIds.get(first) : undefined;
        if (firstId !== undefined) return { id: firstId, position: "before" };
      }
    }
    return { id, position };
  }

  function aim(point: DragPoint): void {
    const ids = dragged() ?? [];
    const target = locate(point.clientX, point.clientY);
    setDropTarget(target && !ids.includes(target.id) ? target : undefined);
    const under = document.elementFromPoint(point.clientX, point.clientY);
    controller?.move(point, !!under && !!root?.contains(under));
  }

  function reset(): void {
    controller = undefined;
    lastPoint = undefined;
    setPending(undefined);
    setDropTarget(undefined);
    document.removeEventListener("pointermove", onPointerMove);
    document.removeEventListener("pointerup", onPointerUp);
    document.removeEventListener("pointercancel", cancel);
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("blur", cancel);
    window.removeEventListener("scroll", onScroll, true);
  }

  function cancel(): void {
    controller?.cancel();
    reset();
  }

  function onPointerMove(event: PointerEvent): void {
    const drag = pending();
    if (!drag) return;
    if ((event.buttons & 1) === 0) {
      cancel();
      return;
    }
    if (!drag.dragged) {
      if (!reachesThreshold(event.clientX - drag.startX, event.clientY - drag.startY)) return;
      const ids = selection().includes(drag.source) ? [...selection()] : [drag.source];
      setPending({ ...drag, dragged: ids });
      controller = props.dragOut?.(ids, event);
    }
    lastPoint = { clientX: event.clientX, clientY: event.clientY };
    aim(lastPoint);
  }

  function onPointerUp(event: PointerEvent): void {
    const ids = dragged();
    const target = dropTarget();
    if (ids) {
      justDragged = true;
      setTimeout(() => (justDragged = false), 0);
    }
    if (ids && target) {
      controller?.cancel();
      props.onDrop?.(ids, target.id, target.position);
    } else {
      controller?.drop(event);
    }
    reset();
  }

  function onKeyDown(event: KeyboardEvent): void {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    cancel();
  }

  function onScroll(): void {
    if (dragged() && lastPoint) aim(lastPoint);
  }

  function onRowPointerDown(id: string, event: PointerEvent): void {
    if (event.button !== 0 || !props.onDrop) return;
    reset();
    setPending({ source: id, startX: event.clientX, startY: event.clientY, dragged: undefined });
    document.addEventListener("pointermove", onPointerMove);
    document.addEventListener("pointerup", onPointerUp);
    document.addEventListener("pointercancel", cancel);
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("blur", cancel);
    window.addEventListener("scroll", onScroll, true);
  }

  onMount(() => props.dropController?.({ locate, preview: setDropTarget }));
  onCleanup(() => {
    controller?.cancel();
    reset();
    props.dropController?.(undefined);
  });

  // A row's context menu: the owner's row menu, else its background menu, else none. A plain function of the
  // props, so that a row's handler reading it makes no computation outside the tree.
  function rowContextMenu(id: string): ((event: MouseEvent) => void) | undefined {
    const onRow = props.onRowContextMenu;
    if (onRow) return (event) => onRow(id, event);
    const onBackground = props.onContextMenu;
    return onBackground ? (event) => onBackground(event) : undefined;
  }

  // A row's node never changes while it is mounted (the lists are keyed by node), so its id, children and
  // depth are read once.
  function Node(nodeProps: { node: TreeNode; depth: number }) {
    const node = nodeProps.node;
    const id = node.id;
    const depth = nodeProps.depth;
    const parent = hasChildren(node);
    const expanded = () => parent && isExpanded(id);
    // This row's own element, so that a row mounting again under the same id never loses the newer one.
    let mine: Element | undefined;
    const list = node.children;
    // Made outside the row's markup, which would otherwise watch the constant list.
    const children = list ? (
      <div class="tree-children" classList={{ expanded: expanded() }}>
        <div class="tree-children-inner">
          <For each={list}>{(child) => <Node node={child} depth={depth + 1} />}</For>
        </div>
      </div>
    ) : undefined;
    return (
      <>
        <TreeRow
          depth={depth}
          label={props.label(id)}
          icon={props.icon?.(id)}
          trailing={props.trailing?.(id)}
          tooltip={props.tooltip?.(id)}
          selected={selected().has(id)}
          hasChildren={parent}
          alwaysShowArrow={props.alwaysShowArrows}
          expanded={expanded()}
          onClick={(event) => onRowClick(id, event)}
          onContextMenu={rowContextMenu(id)}
          onRename={
            props.onRename && (props.canRename?.(id) ?? true) ? (text) => props.onRename?.(id, text) : undefined
          }
          onToggleExpand={() => toggle(id)}
          onPointerDown={(event) => onRowPointerDown(id, event)}
          isDragging={dragged() !== undefined}
          dragged={dragged()?.includes(id) ?? false}
          dropPosition={dropPositionOf(id)}
          registerElement={(element) => {
            if (mine) rowIds.delete(mine);
            mine = element;
            if (element) rowIds.set(element, id);
          }}
        />
        {children}
      </>
    );
  }

  return (
    <div ref={root} class="tree" classList={{ "tree-dragging": dragged() !== undefined }}>
      <div
        class="tree-background"
        onClick={onBackgroundClick}
        onContextMenu={(event) => props.onContextMenu?.(event)}
      />
      <div class="tree-contents">
        <For each={props.roots}>{(node) => <Node node={node} depth={0} />}</For>
      </div>
    </div>
  );
}
