// Keeps the one native menu in step with the window the user works in: the focused window rebuilds it for
// its own kind, and clicks on it come back to that window.
import { createEffect, on, onCleanup, type Accessor } from "solid-js";
import { distributionChannel } from "../backend/client";
import type { HistoryLabels } from "../backend/protocol/answers";
import { onMenuAction } from "../platform/menu";
import { listen } from "../platform/shell";
import { currentWindow, onFocusChanged, windowLabels } from "../platform/window";
import { historyLabels } from "../stores/document/derived_facts";
import { checkForUpdates } from "../updates/updates";
import { installAppMenu, runMenuAction, windowKind } from "./app_menu";

// Subscribes for the life of the calling reactive owner; call it from a component.
export function startMenuUpkeep(labels: Accessor<HistoryLabels> = historyLabels): void {
  const window = currentWindow();
  const kind = windowKind(window.label);
  const rebuild = (): void => {
    installAppMenu(kind, labels()).catch((error: unknown) => console.error("Could not build the menu:", error));
  };
  const rebuildIfFocused = (): void => {
    window.isFocused().then(
      (focused) => {
        if (focused) rebuild();
      },
      (error: unknown) => console.error("Could not read the window's focus:", error),
    );
  };

  const unsubscribes = [
    onMenuAction((id) => {
      runMenuAction(id).catch((error: unknown) => console.error("The menu action failed:", error));
    }),
    onFocusChanged((focused) => {
      if (focused) rebuild();
    }),
    listen("recents_changed", rebuildIfFocused),
  ];
  onCleanup(() => {
    for (const unsubscribe of unsubscribes) unsubscribe();
  });
  // The first run is the start's own rebuild; later runs follow the undo and redo labels.
  createEffect(on(labels, rebuildIfFocused));
  if (kind === "project") void quietUpdateCheck();
}

// Only the first project window of a run checks, and only in builds with a release channel.
async function quietUpdateCheck(): Promise<void> {
  try {
    if ((await windowLabels()).length > 1) return;
    if ((await distributionChannel()) === null) return;
    await checkForUpdates({ manual: false });
  } catch (error) {
    console.error("The update check failed:", error);
  }
}
