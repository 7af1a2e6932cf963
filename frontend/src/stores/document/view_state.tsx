// The window's view state of its project (which folders of the clip tree are expanded). The back end holds
// it: a change is sent as a mutation and enters the store only through the "view_changed" event.
import { createContext, createSignal, onCleanup, Show, useContext, type JSX } from "solid-js";
import { createStore, produce, type Store } from "solid-js/store";
import { mutateProject, queryExpecting } from "../../backend/client";
import type { MutationData } from "../../backend/protocol/reply";
import type { ProjectEventPayloads } from "../../backend/protocol/events";
import type { FolderId, ProjectId } from "../../backend/protocol/values";
import { listenProject } from "./project_events";
import { ReloadBanner } from "./reload_banner";

export interface ViewState {
  // true for each expanded folder; collapsed folders have no entry.
  expandedFolders: Record<FolderId, true>;
}

export interface ViewStateContextValue {
  readonly viewState: Store<ViewState>;
  setFolderExpansion(folder: FolderId, expanded: boolean): Promise<MutationData>;
}

type ViewChange = ProjectEventPayloads["view_changed"]["change"];

// Other change types are ignored.
export function applyViewChange(state: ViewState, change: ViewChange): void {
  if (change.type !== "folder_expansion_changed" || !("folder" in change)) return;
  if (change.expanded) state.expandedFolders[change.folder] = true;
  else delete state.expandedFolders[change.folder];
}

const ViewStateContext = createContext<ViewStateContextValue>();

export function useViewState(): ViewStateContextValue {
  const context = useContext(ViewStateContext);
  if (!context) throw new Error("useViewState must be used within <ViewStateProvider>");
  return context;
}

export interface ViewStateProviderProps {
  id: ProjectId;
  children: JSX.Element;
}

export function ViewStateProvider(props: ViewStateProviderProps) {
  const project = props.id;
  const [installed, setInstalled] = createSignal<ViewStateContextValue>();
  const [failed, setFailed] = createSignal(false);
  const [retrying, setRetrying] = createSignal(false);
  // Changes that arrive before the answer, applied after it in arrival order.
  let queued: ViewChange[] | undefined = [];
  let setViewState: ((change: ViewChange) => void) | undefined;

  onCleanup(
    listenProject("view_changed", project, (payload) => {
      if (setViewState) setViewState(payload.change);
      else queued?.push(payload.change);
    }),
  );

  async function ask(): Promise<void> {
    try {
      const answer = await queryExpecting(
        { scope: "project", id: project, query: { action: "view_state" } },
        "view_state",
      );
      const initial: ViewState = { expandedFolders: {} };
      for (const folder of answer.view_state.expanded_folders) initial.expandedFolders[folder] = true;
      for (const change of queued ?? []) applyViewChange(initial, change);
      queued = undefined;
      const [viewState, setStore] = createStore(initial);
      setViewState = (change) => setStore(produce((state) => applyViewChange(state, change)));
      setFailed(false);
      setInstalled({
        viewState,
        setFolderExpansion: (folder, expanded) =>
          mutateProject(project, { action: "set_folder_expansion", folder, expanded }),
      });
    } catch (error) {
      console.error("Failed to load the view state", error);
      setFailed(true);
    }
  }

  void ask();

  function retry(): void {
    setRetrying(true);
    void ask().finally(() => setRetrying(false));
  }

  return (
    <>
      <Show when={failed()}>
        <ReloadBanner holdsDocument={false} retrying={retrying()} onRetry={retry} />
      </Show>
      <Show when={installed()}>
        {(value) => <ViewStateContext.Provider value={value()}>{props.children}</ViewStateContext.Provider>}
      </Show>
    </>
  );
}
