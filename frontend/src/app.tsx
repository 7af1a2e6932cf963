// The root of every window: the page its address names, the window's popup menu, and the upkeep of the
// native menu while the window lives.
import { Route, Router } from "@solidjs/router";
import { lazy } from "solid-js";
import { startMenuUpkeep } from "./app/menu_upkeep";
import { PopupMenuRoot } from "./controls/popup_menu";
import { ProjectWindow } from "./project/project_window";

// The utility windows' pages are separate modules with their own style sheets, fetched on first use.
const SettingsPage = lazy(() => import("./pages/settings/settings_page"));
const AcknowledgementsPage = lazy(() => import("./pages/acknowledgements/acknowledgements_page"));

export function App() {
  startMenuUpkeep();
  return (
    <div class="app">
      <Router>
        <Route path="/project/:project_id" component={ProjectWindow} />
        <Route path="/settings" component={SettingsPage} />
        <Route path="/acknowledgements" component={AcknowledgementsPage} />
      </Router>
      <PopupMenuRoot />
    </div>
  );
}
