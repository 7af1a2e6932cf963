// What the toolbar's browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikToolbar`: the update pill over a fake updater that has an update ready.
import { render } from "solid-js/web";
import { UpdatePill } from "../../../src/project/toolbar/update_pill";
import { installUpdater } from "../../../src/platform/updater";
import { checkForUpdates } from "../../../src/updates/updates";

// A button before the pill, so that focus has somewhere else to be; resolves once the pill is ready.
async function mountReadyPill(notes: string | null): Promise<void> {
  installUpdater({
    check: async () => ({ currentVersion: "0.22.0", version: "0.23.0", body: notes }),
    download: async () => {},
    install: async () => {},
    relaunch: async () => {},
  });
  const host = document.createElement("div");
  document.body.append(host);
  render(
    () => (
      <div style="position: fixed; left: 20px; top: 20px; display: flex; gap: 10px">
        <button type="button" id="before">
          Before
        </button>
        <UpdatePill />
      </div>
    ),
    host,
  );
  await checkForUpdates({ manual: false });
}

const toolbar = { mountReadyPill };

declare global {
  var __vessikToolbar: typeof toolbar;
}

globalThis.__vessikToolbar = toolbar;
