// The application's native menu bar, one for all windows: the focused window describes it, and clicks on its
// items come back to that window as "menu_action" events carrying the item's identifier.
import { callService, listen, type Unlisten } from "./shell";
import { malformed } from "./narrow";

export type MenuEntry =
  // `accelerator` in the "CmdOrCtrl+..." syntax.
  | { type: "item"; id: string; text: string; accelerator: string | null; enabled: boolean }
  | { type: "separator" }
  | { type: "submenu"; text: string; enabled: boolean; items: MenuEntry[] };

export interface Menu {
  text: string;
  items: MenuEntry[];
}

// Replaces the menu bar of every window.
export async function setAppMenu(menus: Menu[]): Promise<void> {
  await callService("menu.set", { menus });
}

export function onMenuAction(handler: (id: string) => void): Unlisten {
  return listen("menu_action", (payload) => {
    if (typeof payload === "string") handler(payload);
    else console.error(malformed("menu action", payload));
  });
}
