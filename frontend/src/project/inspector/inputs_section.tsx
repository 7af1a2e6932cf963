// The inspector section that lists a clip's own inputs and edits them: add one of a kind, reorder by drag or
// menu, remove. The section's owner keeps which input is expanded.
import { For } from "solid-js";
import type { ClipId, ClipInputId, InputKind } from "../../backend/protocol/values";
import { ListInsertLine } from "../../controls/list_insert_line";
import { useListReorder } from "../../controls/list_reorder";
import { SourceIcon } from "../../controls/marks/source_icon";
import { openPopupMenu, openPopupMenuFor, type MenuItemSpec } from "../../controls/popup_menu";
import { StippledAddButton } from "../../controls/stippled_add_button";
import { useDocument } from "../../stores/document/document_context";
import { InputsSectionRow } from "./inputs_section_row";
import "./inputs_section.css";

export interface InputsSectionProps {
  clipId: ClipId;
  expanded: ClipInputId | undefined;
  onExpand: (input: ClipInputId | undefined) => void;
}

const newInputKinds: { kind: InputKind; label: string }[] = [
  { kind: "bool", label: "Bool" },
  { kind: "integer", label: "Integer" },
  { kind: "decimal", label: "Decimal" },
];

// The row menu of the input at `index` of `count`: moves only where there is room, a separator only after them.
export function inputMenuItems(
  index: number,
  count: number,
  actions: { move: (to: number) => unknown; remove: () => unknown },
): MenuItemSpec[] {
  const moves: MenuItemSpec[] = [];
  if (index > 0) moves.push({ type: "item", text: "Move up", action: () => actions.move(index - 1) });
  if (index < count - 1) moves.push({ type: "item", text: "Move down", action: () => actions.move(index + 1) });
  return [
    ...moves,
    ...(moves.length > 0 ? [{ type: "separator" } as const] : []),
    { type: "item", text: "Remove input", action: actions.remove },
  ];
}

export function InputsSection(props: InputsSectionProps) {
  const document = useDocument();
  const actions = document.actions;
  const order = (): ClipInputId[] => document.document.clips[props.clipId]?.inputsOrder ?? [];
  let section: HTMLElement | undefined;
  const reorder = useListReorder(
    () => section,
    "y",
    (from, to) => {
      const input = order()[from];
      return input === undefined ? undefined : actions.moveInput(props.clipId, input, to);
    },
  );

  const add = async (kind: InputKind) => {
    const id = await actions.insertInput(props.clipId, kind, order().length);
    props.onExpand(id);
  };
  const openAddMenu = (event: MouseEvent) =>
    openPopupMenuFor(
      event,
      newInputKinds.map(({ kind, label }) => ({
        type: "item",
        text: label,
        icon: () => <SourceIcon kind={`${kind}_input`} size="1em" />,
        action: () => add(kind),
      })),
    );

  const openRowMenu = (input: ClipInputId, event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    const index = order().indexOf(input);
    if (index < 0) return;
    openPopupMenu(
      event.clientX,
      event.clientY,
      inputMenuItems(index, order().length, {
        move: (to) => actions.moveInput(props.clipId, input, to),
        remove: () => actions.removeInput(props.clipId, input),
      }),
    );
  };

  return (
    <section ref={section} class="inputs-section">
      <h3 class="section-heading">Inputs</h3>
      <For each={order()}>
        {(input, index) => (
          <InputsSectionRow
            clipId={props.clipId}
            input={input}
            expanded={props.expanded === input}
            dragging={reorder.dragging() === index()}
            reordering={reorder.dragging() !== undefined}
            onPress={(event) => reorder.press(index(), event)}
            onToggle={() => {
              if (reorder.endsDrag()) return;
              props.onExpand(props.expanded === input ? undefined : input);
            }}
            onContextMenu={(event) => openRowMenu(input, event)}
          />
        )}
      </For>
      <ListInsertLine box={reorder.line()} />
      <StippledAddButton class="inputs-section-add" onClick={openAddMenu}>
        + Add Input
      </StippledAddButton>
    </section>
  );
}
