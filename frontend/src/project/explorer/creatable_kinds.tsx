// The clip kinds a user creates empty, and the "New" items every add menu builds from them. Audio clips are
// not among them: they come from importing files.
import type { MenuItemSpec } from "../../controls/popup_menu";
import type { ClipKind } from "../../backend/protocol/values";
import { clipKindLabels } from "../../vocabulary/labels";
import { compareInLocale } from "../../vocabulary/locale_order";
import { clipKindIcons } from "./kind_icons";

export type CreatableKind = Exclude<ClipKind, "audio">;

export interface CreatableKindRow {
  kind: CreatableKind;
  label: string;
  description: string;
}

const kinds: readonly CreatableKind[] = ["sequence", "choice", "loop", "stack", "notes", "timeline"];

// Sorted by label.
export const creatableKinds: readonly CreatableKindRow[] = kinds
  .map((kind) => ({ kind, ...clipKindLabels[kind] }))
  .sort((a, b) => compareInLocale(a.label, b.label));

// One item per creatable kind, each with its icon, label and description.
export function newClipItems(create: (kind: CreatableKind) => unknown): MenuItemSpec[] {
  return creatableKinds.map((row): MenuItemSpec => {
    const Icon = clipKindIcons[row.kind];
    return {
      type: "item",
      text: row.label,
      detail: row.description,
      icon: () => <Icon aria-hidden="true" />,
      action: () => create(row.kind),
    };
  });
}
