// The menu from which a container's editor adds a clip: a new clip of any kind, imported audio files, or an
// existing clip by the clip tree or by search. Clips that would then contain themselves are shown disabled.
import type { ClipId } from "../../backend/protocol/values";
import { type MenuItemSpec, openPopupMenu, popupMenuPosition } from "../../controls/popup_menu";
import { chooseAudioFiles } from "../../project/drops/audio_import";
import { newClipItems } from "../../project/explorer/creatable_kinds";
import { clipIcon, FolderIcon } from "../../project/explorer/kind_icons";
import type { DocumentModel } from "../../stores/document/model";
import type { AddWhat } from "./add_to_container";
import { type PickerClip, type PickerRow, pickerRows, searchPickerClips } from "./clip_picker_model";
import { containingClips } from "./containing_clips";

export interface ClipPickerOptions {
  document: DocumentModel;
  into: ClipId;
  // The container takes a single clip.
  holdsOne: boolean;
  add: (what: AddWhat) => Promise<unknown> | unknown;
}

function clipItem(clip: PickerClip, add: ClipPickerOptions["add"], detail?: string): MenuItemSpec {
  return {
    type: "item",
    text: clip.name,
    icon: () => clipIcon(clip.kind),
    action: () => add({ type: "existing", clip: clip.clip }),
    ...(detail === undefined ? {} : { detail }),
    ...(clip.refusal === undefined ? {} : { disabled: true, title: clip.refusal }),
  };
}

function treeItems(rows: readonly PickerRow[], add: ClipPickerOptions["add"]): MenuItemSpec[] {
  return rows.map((row): MenuItemSpec => {
    if (row.type === "clip") return clipItem(row, add);
    const children = treeItems(row.children, add);
    return {
      type: "submenu",
      text: row.name,
      icon: () => <FolderIcon aria-hidden="true" />,
      items: children.length > 0 ? children : [{ type: "item", text: "Empty", disabled: true, action: () => {} }],
    };
  });
}

export function clipPickerItems(options: ClipPickerOptions): { items: MenuItemSpec[]; rows: PickerRow[] } {
  const { add } = options;
  const rows = pickerRows(options.document, options.into, containingClips(options.document, options.into));
  const items: MenuItemSpec[] = [
    { type: "submenu", text: "New Clip", items: newClipItems((kind) => add({ type: "new", kind })) },
    {
      type: "item",
      text: options.holdsOne ? "Import Audio File..." : "Import Audio Files...",
      icon: () => clipIcon("audio"),
      action: async () => {
        const paths = await chooseAudioFiles(!options.holdsOne);
        if (paths) await add({ type: "audio", paths });
      },
    },
    { type: "separator" },
    ...treeItems(rows, add),
  ];
  return { items, rows };
}

// Opens at the pointer, or below the invoking element for an event made from the keyboard.
export function openClipPicker(event: MouseEvent, options: ClipPickerOptions): void {
  const at = popupMenuPosition(event);
  const { items, rows } = clipPickerItems(options);
  openPopupMenu(at.x, at.y, items, {
    search: {
      placeholder: "Search clips",
      noResults: "No matching clips",
      results: (query) => searchPickerClips(rows, query).map((clip) => clipItem(clip, options.add, clip.folders)),
    },
  });
}
