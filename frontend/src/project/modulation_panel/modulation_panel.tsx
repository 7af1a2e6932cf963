// The project window's fourth column: the selected clip's modulation by source and by target.
import { createEffect, createSignal, Match, on, Show, Switch } from "solid-js";
import type { ClipId, Source } from "../../backend/protocol/values";
import { Panel } from "../../controls/panel";
import type { InspectorSelection, RevealedTarget } from "../selection_model";
import { ModSourceView } from "./mod_source_view";
import { ModTargetView } from "./mod_target_view";

type Tab = "source" | "target";

export interface ModulationPanelProps {
  clipId: ClipId | null;
  revealed: RevealedTarget | null;
  selection: InspectorSelection | null;
  onSelectSource: (clip: ClipId, source: Source) => void;
  onDeselectSource: (clip: ClipId) => void;
}

export function ModulationPanel(props: ModulationPanelProps) {
  const [tab, setTab] = createSignal<Tab>("source");
  // The request still to be revealed; the target view forgets it once shown.
  const [reveal, setReveal] = createSignal<RevealedTarget | null>(null);
  createEffect(
    on(
      () => props.revealed,
      (revealed) => {
        if (!revealed) return;
        setTab("target");
        setReveal(revealed);
      },
    ),
  );

  const selectedSource = (clipId: ClipId): Source | null => {
    const selection = props.selection;
    return selection?.type === "source" && selection.clipId === clipId ? selection.source : null;
  };
  // A click on nothing in particular gives the clip back to the inspector.
  const onBodyClick = (event: MouseEvent) => {
    const clipId = props.clipId;
    if (tab() !== "source" || clipId === null || selectedSource(clipId) === null) return;
    if (event.target instanceof Element && event.target.closest(".mod-source-group, button")) return;
    props.onDeselectSource(clipId);
  };

  return (
    <Panel
      class="modulation-panel"
      inset
      tabs={[
        { value: "source", label: "Source" },
        { value: "target", label: "Target" },
      ]}
      activeTab={tab()}
      onTabChange={setTab}
      onBodyClick={onBodyClick}
    >
      <Show when={props.clipId} keyed fallback={<p class="empty-state quiet">Nothing selected</p>}>
        {(clipId) => (
          <Switch>
            <Match when={tab() === "source"}>
              <ModSourceView
                clipId={clipId}
                selectedSource={selectedSource(clipId)}
                onSelectSource={(source) => props.onSelectSource(clipId, source)}
              />
            </Match>
            <Match when={tab() === "target"}>
              <ModTargetView
                clipId={clipId}
                revealed={reveal()}
                onRevealed={() => setReveal(null)}
                onSelectSource={(source) => props.onSelectSource(clipId, source)}
              />
            </Match>
          </Switch>
        )}
      </Show>
    </Panel>
  );
}
