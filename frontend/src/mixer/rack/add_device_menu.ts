// The entries of the rack's add menu: the clipboard's paste entry, then one submenu per device group, and the
// search over the same kinds. Pure: the caller says what choosing a kind does.
import type { DeviceKind } from "../../backend/protocol/values";
import type { MenuItemSpec, MenuSearch } from "../../controls/popup_menu";
import { type DeviceEntry, searchDevices } from "../device_catalogue";
import { compareInLocale } from "../../vocabulary/locale_order";

export interface AddDeviceMenu {
  items: MenuItemSpec[];
  search: MenuSearch;
}

export function addDeviceMenu(
  entries: readonly DeviceEntry[],
  paste: MenuItemSpec | undefined,
  choose: (kind: DeviceKind) => unknown,
): AddDeviceMenu {
  const item = (entry: DeviceEntry, detail?: string): MenuItemSpec => ({
    type: "item",
    text: entry.label,
    action: () => choose(entry.kind),
    ...(detail === undefined ? {} : { detail }),
  });
  const groups = [...new Set(entries.map((entry) => entry.group))].sort(compareInLocale);
  const items: MenuItemSpec[] = paste ? [paste, { type: "separator" }] : [];
  for (const group of groups) {
    items.push({
      type: "submenu",
      text: group,
      items: entries.filter((entry) => entry.group === group).map((entry) => item(entry)),
    });
  }
  return {
    items,
    search: {
      placeholder: "Search devices",
      noResults: "No matching devices",
      results: (query) => searchDevices(entries, query).map((entry) => item(entry, entry.group)),
    },
  };
}
