// A project window's frame: it owns what is selected and which side panels are open, lays out the toolbar,
// the four columns and the problems panel, gives its descendants the ways to open a source, a target or a
// clip, holds the pending modulation mapping (Escape cancels it), and plays or stops with the Space key.
import { onCleanup, onMount, Show } from "solid-js";
import { isControlFocused } from "../app/clipboard_routing";
import type { ClipId, ClipTreeEntry, FolderId } from "../backend/protocol/values";
import { createModulationMapping, markPendingMapping, ModulationMappingContext } from "../modulation/mapping";
import { useDocument } from "../stores/document/document_context";
import { OpenClipContext, OpenSourceContext, OpenTargetContext } from "../stores/document/open_contexts";
import { useProcess } from "../stores/process/process_context";
import { PanelLayout } from "./panel_layout";
import { ClipView } from "./clip_view/clip_view";
import { DropContextProvider } from "./drops/drop_context";
import { Explorer } from "./explorer/explorer";
import { Inspector } from "./inspector/inspector";
import { ModulationPanel } from "./modulation_panel/modulation_panel";
import { ProblemsPanel } from "./problems_panel";
import { createProjectSelection } from "./project_selection";
import { playingVoices, spaceAction } from "./space_key_model";
import { Toolbar } from "./toolbar";
import "./project_view.css";

// What the explorer hands over so that others can select or open entries through it.
export interface ExplorerController {
  select(entries: ClipTreeEntry[], parent: FolderId | null): void;
  open(clip: ClipId): void;
}

export function ProjectView() {
  const document = useDocument();
  const process = useProcess();
  const selection = createProjectSelection((clip) => document.document.clips[clip]);
  // Set by the explorer once it is mounted in its slot.
  let explorer: ExplorerController | undefined;
  const openClip = (clip: ClipId) => explorer?.open(clip);
  const mapping = createModulationMapping();
  markPendingMapping(mapping, globalThis.document.documentElement);

  function onKeyDown(event: KeyboardEvent): void {
    // Escape anywhere in the window drops a pending mapping, and leaves the key to whoever else wants it.
    if (event.key === "Escape") mapping.cancelMapping();
    if (event.key !== " ") return;
    const action = spaceAction({
      defaultPrevented: event.defaultPrevented,
      modified: event.metaKey || event.ctrlKey || event.altKey || event.shiftKey,
      repeat: event.repeat,
      controlFocused: isControlFocused(),
      engineActive: process.process.active,
      playing: playingVoices(process.process),
      selectedClip: selection.selectedClip(),
    });
    if (action.type === "ignore") return;
    event.preventDefault();
    if (action.type === "kill") for (const voice of action.voices) void process.actions.killVoice(voice);
    else if (action.type === "trigger") void process.actions.triggerClip(action.clip);
  }
  onMount(() => window.addEventListener("keydown", onKeyDown));
  onCleanup(() => window.removeEventListener("keydown", onKeyDown));

  return (
    <ModulationMappingContext.Provider value={mapping}>
      <OpenSourceContext.Provider value={selection.selectSource}>
        <OpenTargetContext.Provider value={selection.revealTarget}>
          <OpenClipContext.Provider value={openClip}>
            <DropContextProvider>
              <div class="project" classList={{ "has-problems": selection.problemsPanelOpen() }}>
                <Toolbar
                  showModulationPanel={selection.modulationPanelOpen()}
                  onToggleModulationPanel={selection.toggleModulationPanel}
                  showProblemsPanel={selection.problemsPanelOpen()}
                  onToggleProblemsPanel={selection.toggleProblemsPanel}
                />
                <PanelLayout
                  modulationOpen={selection.modulationPanelOpen()}
                  modulation={
                    <ModulationPanel
                      clipId={selection.selectedClip()}
                      revealed={selection.revealedTarget()}
                      selection={selection.inspectorSelection()}
                      onSelectSource={(clipId, source) =>
                        selection.inspectorSelect({ type: "source", clipId, source })
                      }
                      onDeselectSource={(clipId) => selection.inspectorSelect({ type: "clip", id: clipId })}
                    />
                  }
                  explorer={
                    <Explorer
                      selection={selection.explorerSelection()}
                      onSelectionChange={selection.setExplorerSelection}
                      onSelect={selection.selectClip}
                      onOpenProblems={selection.openProblemsPanel}
                      controller={(controller) => (explorer = controller)}
                    />
                  }
                  clip={
                    <ClipView
                      clip_id={selection.selectedClip()}
                      mode={selection.mode()}
                      onModeChange={selection.setMode}
                      editorSelection={selection.editorSelection()}
                      onEditorSelectionChange={selection.setEditorSelection}
                      mixerSelection={selection.effectiveMixerSelection()}
                      onMixerSelectionChange={selection.setMixerSelection}
                      onCreated={(entries) => explorer?.select(entries, null)}
                    />
                  }
                  inspector={
                    <Inspector selection={selection.inspectorSelection()} onSelect={selection.inspectorSelect} />
                  }
                />
                <Show when={selection.problemsPanelOpen()}>
                  <ProblemsPanel onSelect={selection.goToProblem} />
                </Show>
              </div>
            </DropContextProvider>
          </OpenClipContext.Provider>
        </OpenTargetContext.Provider>
      </OpenSourceContext.Provider>
    </ModulationMappingContext.Provider>
  );
}
