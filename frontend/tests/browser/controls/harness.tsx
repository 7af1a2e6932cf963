// What the controls' browser tests put into a page (bundled by global_setup.ts with the Solid plugin): the
// controls and small helpers to mount them, as `window.__vessikControls`. Entries are described as plain data
// so a test can pass them through `page.evaluate`; choosing an item records its text in `chosen`.
import { render } from "solid-js/web";
import { type MenuItemSpec, openPopupMenu, PopupMenuRoot } from "../../../src/controls/popup_menu";

export type EntryData =
  | { type: "item"; text: string; disabled?: boolean }
  | { type: "submenu"; text: string; items: EntryData[] }
  | { type: "separator" };

const chosen: string[] = [];

function specs(entries: EntryData[]): MenuItemSpec[] {
  return entries.map((entry): MenuItemSpec => {
    if (entry.type === "submenu") return { type: "submenu", text: entry.text, items: specs(entry.items) };
    if (entry.type === "separator") return entry;
    return { type: "item", text: entry.text, disabled: entry.disabled ?? false, action: () => chosen.push(entry.text) };
  });
}

function mountPopupMenuRoot(): void {
  const host = document.createElement("div");
  document.body.append(host);
  render(() => <PopupMenuRoot />, host);
}

// Opens a menu; with `searchable`, a search over its plain items by their text.
function openMenu(x: number, y: number, entries: EntryData[], searchable = false): void {
  const items = specs(entries);
  const search = searchable
    ? {
        placeholder: "Search",
        noResults: "Nothing found",
        results: (query: string) =>
          items.filter((item) => item.type === "item" && item.text.toLowerCase().includes(query.toLowerCase())),
      }
    : undefined;
  openPopupMenu(x, y, items, search ? { search } : {});
}

const controls = { chosen, mountPopupMenuRoot, openMenu };

declare global {
  var __vessikControls: typeof controls;
}

globalThis.__vessikControls = controls;
