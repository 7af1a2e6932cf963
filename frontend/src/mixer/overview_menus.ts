// The entries of the mixer overview's menus: the data types a channel takes, and a strip's context menu.
// Pure: the caller says what choosing an entry does.
import type { ChannelType } from "../backend/protocol/values";
import type { MenuItemSpec } from "../controls/popup_menu";
import { channelTypes, sameChannelType } from "../stores/document/entries";
import { channelTypeLabel } from "../vocabulary/labels";

// "Mono", "Stereo" and "Notes"; with `current`, checkable, and choosing the checked one does nothing.
export function channelTypeItems(
  choose: (type: ChannelType) => unknown,
  current?: ChannelType,
): MenuItemSpec[] {
  return channelTypes.map((type) => {
    const checked = current === undefined ? undefined : sameChannelType(type, current);
    return {
      type: "item",
      text: channelTypeLabel(type),
      action: () => (checked ? undefined : choose(type)),
      ...(checked === undefined ? {} : { checked }),
    };
  });
}

export function stripMenu(
  inputTypes: MenuItemSpec[],
  paste: MenuItemSpec | undefined,
  remove: () => unknown,
): MenuItemSpec[] {
  return [
    { type: "submenu", text: "Input Type", items: inputTypes },
    { type: "separator" },
    ...(paste ? [paste, { type: "separator" } as const] : []),
    { type: "item", text: "Remove channel", action: remove },
  ];
}
