// The member list that the choice, sequence and stack editors share: an `ol` of members reordered by
// dragging, filled by drops between members, on the add button or through the clip picker, with a menu per
// member and a selected member. The editor draws each member's content.
import { createEffect, For, onCleanup, type Accessor, type JSX } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { ListInsertLine } from "../../controls/list_insert_line";
import { useListReorder } from "../../controls/list_reorder";
import { type MenuItemSpec, openPopupMenu } from "../../controls/popup_menu";
import { StippledAddButton } from "../../controls/stippled_add_button";
import { StippledAddHint } from "../../project/explorer/content_hint";
import { useDocument } from "../../stores/document/document_context";
import { type AddWhat, useAddToContainer } from "./add_to_container";
import { openClipPicker } from "./clip_picker";
import { useContainerDrop, useListDrop } from "./container_drop";
import type { MemberKind } from "./member_kinds";

export interface MemberView {
  instance: InstanceId;
  index: Accessor<number>;
  // Selects the member, unless the click ends a reorder.
  select: () => void;
}

export interface MemberListProps {
  kind: MemberKind;
  clip: ClipId;
  members: readonly InstanceId[];
  selected: InstanceId | undefined;
  onSelect: (instance: InstanceId | undefined) => void;
  rootClasses?: Record<string, boolean> | undefined;
  rootStyle?: JSX.CSSProperties | undefined;
  memberClasses?: ((index: number) => Record<string, boolean>) | undefined;
  memberStyle?: ((index: number) => JSX.CSSProperties | undefined) | undefined;
  addItemClass?: string | undefined;
  children: (member: MemberView) => JSX.Element;
}

// The menu of the member at `index` of `count`: moves by one place only where there is room.
export function memberMenuItems(
  index: number,
  count: number,
  texts: readonly [string, string],
  actions: { move: (to: number) => unknown; remove: () => unknown },
): MenuItemSpec[] {
  const moves: MenuItemSpec[] = [];
  if (index > 0) moves.push({ type: "item", text: texts[0], action: () => actions.move(index - 1) });
  if (index < count - 1) moves.push({ type: "item", text: texts[1], action: () => actions.move(index + 1) });
  return [
    ...moves,
    ...(count >= 2 ? [{ type: "separator" } as const] : []),
    { type: "item", text: "Delete", action: actions.remove },
  ];
}

// Controls inside a member (a switch, a mapping overlay) keep their presses and clicks to themselves.
export function withinControl(event: Event): boolean {
  return event.target instanceof Element && event.target.closest("input, .mapping-overlay") !== null;
}

export function MemberList(props: MemberListProps) {
  const document = useDocument();
  const actions = document.actions;
  const addToContainer = useAddToContainer(props.clip);
  let list: HTMLOListElement | undefined;
  // The member pressed: a list changed under the drag must not move another one.
  let pressed: InstanceId | undefined;

  const move = (instance: InstanceId, to: number) => props.kind.move(actions, props.clip, instance, to);
  const reorder = useListReorder(
    () => list,
    props.kind.axis,
    (from, to) => (pressed !== undefined && props.members[from] === pressed ? move(pressed, to) : undefined),
  );

  const add = (what: AddWhat, index: number) =>
    addToContainer(
      what,
      () => props.kind.addDescription,
      (builder, child, k) => props.kind.insert(builder, props.clip, child, index + k),
    );
  const append = (what: AddWhat) => add(what, props.members.length);
  const listDrop = useListDrop(props.clip, props.kind.axis, add);
  const addDrop = useContainerDrop(props.clip, false, append);

  // The whole window's cursor follows the drag: grabbing over a place to drop, not-allowed elsewhere.
  const root = window.document.documentElement;
  createEffect(() => {
    const dragging = reorder.dragging() !== undefined;
    const line = reorder.line() !== undefined;
    root.classList.toggle(props.kind.documentDrag, dragging && line);
    root.classList.toggle(props.kind.documentDragNone, dragging && !line);
  });
  onCleanup(() => root.classList.remove(props.kind.documentDrag, props.kind.documentDragNone));

  const select = (instance: InstanceId) => {
    if (!reorder.endsDrag()) props.onSelect(instance);
  };
  const onBackgroundClick = (event: MouseEvent) => {
    if (!props.kind.backgroundDeselects || event.target !== event.currentTarget || reorder.endsDrag()) return;
    props.onSelect(undefined);
  };

  const openMenu = (instance: InstanceId, event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    const index = props.members.indexOf(instance);
    if (index < 0) return;
    const items = memberMenuItems(index, props.members.length, props.kind.moveTexts, {
      move: (to) => move(instance, to),
      remove: () => {
        if (document.document.clips[props.clip]?.instances[instance] === undefined) return undefined;
        return props.kind.remove(actions, props.clip, instance);
      },
    });
    openPopupMenu(event.clientX, event.clientY, items);
  };

  return (
    <div class={props.kind.root} classList={props.rootClasses} style={props.rootStyle} onClick={onBackgroundClick}>
      <ol
        ref={(element) => {
          list = element;
          listDrop.ref(element);
        }}
        onClick={onBackgroundClick}
      >
        <For each={props.members}>
          {(instance, index) => (
            <li
              data-list-drop-item
              class={props.kind.member}
              classList={{
                ...props.memberClasses?.(index()),
                [props.kind.selected]: props.selected === instance,
                [props.kind.dragging]: reorder.dragging() === index(),
              }}
              style={props.memberStyle?.(index())}
              onPointerDown={(event) => {
                if (withinControl(event)) return;
                pressed = instance;
                reorder.press(index(), event);
              }}
              onContextMenu={(event) => openMenu(instance, event)}
            >
              {props.children({ instance, index, select: () => select(instance) })}
            </li>
          )}
        </For>
        <li class={props.addItemClass}>
          <StippledAddButton
            ref={addDrop.ref}
            class={`${props.kind.addClass}${addDrop.receiving() ? " drop-receiving" : ""}`}
            hint={
              props.members.length === 0 ? <StippledAddHint>{props.kind.emptyText}</StippledAddHint> : undefined
            }
            onClick={(event) =>
              openClipPicker(event, { document: document.document, into: props.clip, holdsOne: false, add: append })
            }
          />
        </li>
      </ol>
      <ListInsertLine box={reorder.line() ?? listDrop.line()} />
    </div>
  );
}
