// This window's view of a newer release: checked on request or quietly at start, downloaded at once when
// found, installed when the user agrees. Each window runs its own copy, so the state and the pill belong to
// the window that checked.
import { createStore } from "solid-js/store";
import { showMessage } from "../platform/dialog";
import { errorMessage } from "../platform/narrow";
import { updater, type AvailableUpdate } from "../platform/updater";

export type UpdateStatus = "idle" | "checking" | "downloading" | "ready" | "error";

export interface UpdateState {
  status: UpdateStatus;
  currentVersion: string | null;
  // The version being downloaded or ready.
  stagedVersion: string | null;
  // Markdown.
  notes: string | null;
  // Raised by each check asked for while an update waits, so the pill can point at it.
  pulse: number;
}

const initialState = (): UpdateState => ({
  status: "idle",
  currentVersion: null,
  stagedVersion: null,
  notes: null,
  pulse: 0,
});

const [state, setState] = createStore<UpdateState>(initialState());
export const updateState: Readonly<UpdateState> = state;

// What install needs; kept from a successful check until a failure drops it.
let pendingUpdate: AvailableUpdate | null = null;

// Tests share this module between cases and start each from a new window's state.
export function resetUpdateState(): void {
  pendingUpdate = null;
  setState(initialState());
}

function tell(message: string, title: string, kind: "info" | "error"): void {
  showMessage(message, { title, kind }).catch((error: unknown) => console.error(`Could not show "${title}":`, error));
}

export async function checkForUpdates(options: { manual: boolean }): Promise<void> {
  if (state.status === "ready") {
    setState("pulse", (pulse) => pulse + 1);
    return;
  }
  if (state.status === "checking" || state.status === "downloading") return;
  setState("status", "checking");
  let found: AvailableUpdate | null;
  try {
    found = await updater().check();
    if (found) {
      pendingUpdate = found;
      setState({
        status: "downloading",
        currentVersion: found.currentVersion,
        stagedVersion: found.version,
        notes: found.body ?? null,
      });
      await updater().download(found);
      setState("status", "ready");
    } else {
      setState("status", "idle");
    }
  } catch (error) {
    pendingUpdate = null;
    setState({ status: "error", currentVersion: null, stagedVersion: null, notes: null });
    console.error("Update check failed:", error);
    if (options.manual) tell(errorMessage(error), "Could not check for updates", "error");
    return;
  }
  if (!found && options.manual) {
    tell("You're running the latest version of Corvane Vessik.", "You're up to date", "info");
  }
}

// A failure keeps the downloaded update ready, so the user can try again.
export async function installUpdate(): Promise<void> {
  const update = pendingUpdate;
  if (!update || state.status !== "ready") return;
  try {
    await updater().install(update);
    await updater().relaunch();
  } catch (error) {
    console.error("Update install failed:", error);
    tell(errorMessage(error), "Could not install update", "error");
  }
}
