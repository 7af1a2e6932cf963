// The middle column of a project window: the selected clip's editor or mixer under a header naming the clip,
// switched by the tabs or Ctrl+Tab. Without a clip it asks for one, or welcomes a project that has none. The
// clip, the mode and the selections are the window's; this view only shows them and reports changes.
import { createMemo, Match, onCleanup, onMount, Show, Switch } from "solid-js";
import { Dynamic } from "solid-js/web";
import { isTextEntryFocused } from "../../app/clipboard_routing";
import type { ClipId, ClipTreeEntry } from "../../backend/protocol/values";
import { Panel } from "../../controls/panel";
import { MixerView } from "../../mixer/mixer_view";
import { useDocument } from "../../stores/document/document_context";
import { paletteColorCss } from "../../vocabulary/colors";
import { clipKindLabels, clipNameInTree } from "../../vocabulary/labels";
import { kindIcon } from "../explorer/kind_icons";
import { Welcome } from "../explorer/welcome";
import type { ClipMode, EditorSelection, MixerSelection } from "../selection_model";
import { CoreEditor } from "./core_editor";
import "./clip_view.css";

export interface ClipViewProps {
  clip_id: ClipId | null;
  mode: ClipMode;
  onModeChange: (mode: ClipMode) => void;
  editorSelection: EditorSelection | null;
  onEditorSelectionChange: (selection: EditorSelection | null) => void;
  // The effective one: its channel and device exist.
  mixerSelection: MixerSelection | null;
  onMixerSelectionChange: (selection: MixerSelection | null) => void;
  onCreated: (entries: ClipTreeEntry[]) => void;
}

export const noClipText = "Select a clip in the Explorer";

const tabs = [
  { value: "editor" as const, label: "Editor" },
  { value: "mixer" as const, label: "Mixer" },
];

export function ClipHeader(props: { clip: ClipId }) {
  const document = useDocument();
  const clip = () => document.document.clips[props.clip];
  const label = () => {
    const kind = clip()?.kind;
    return kind !== undefined && Object.hasOwn(clipKindLabels, kind) ? clipKindLabels[kind].label : undefined;
  };
  return (
    <div class="clip-header">
      <span class="clip-header-icon" style={{ color: paletteColorCss(clip()?.color) }} title={label()}>
        <Show when={kindIcon(clip()?.kind ?? "")}>{(icon) => <Dynamic component={icon()} aria-hidden="true" />}</Show>
      </span>
      <span class="clip-header-name">{clipNameInTree(document.document, props.clip)}</span>
    </div>
  );
}

// Whether a key press is the mode switch: Ctrl+Tab and no other modifier.
export function isModeSwitchKey(event: KeyboardEvent): boolean {
  return event.key === "Tab" && event.ctrlKey && !event.shiftKey && !event.altKey && !event.metaKey;
}

export function ClipView(props: ClipViewProps) {
  const document = useDocument();
  // The selected clip while the document holds it; a deleted one reads as none.
  const shown = createMemo(() => {
    const id = props.clip_id;
    return id !== null && document.document.clips[id] !== undefined ? id : null;
  });
  // Made once per clip: the panel reads its header more than once.
  const header = createMemo(() => {
    const id = shown();
    return id === null ? undefined : <ClipHeader clip={id} />;
  });
  const hasClips = () => Object.keys(document.document.clips).length > 0;

  function onKeyDown(event: KeyboardEvent): void {
    if (!isModeSwitchKey(event) || isTextEntryFocused()) return;
    event.preventDefault();
    event.stopPropagation();
    props.onModeChange(props.mode === "editor" ? "mixer" : "editor");
  }
  onMount(() => window.addEventListener("keydown", onKeyDown));
  onCleanup(() => window.removeEventListener("keydown", onKeyDown));

  return (
    <Panel
      class="clip"
      tabs={tabs}
      activeTab={props.mode}
      onTabChange={(mode) => props.onModeChange(mode)}
      header={header()}
    >
      <Show
        when={shown()}
        keyed
        fallback={
          <Show when={hasClips()} fallback={<Welcome onCreated={(entries) => props.onCreated(entries)} />}>
            <div class="no-clip">{noClipText}</div>
          </Show>
        }
      >
        {(clip) => (
          <Switch>
            <Match when={props.mode === "editor"}>
              <CoreEditor
                clip_id={clip}
                selection={props.editorSelection}
                onSelectionChange={(selection) => props.onEditorSelectionChange(selection)}
              />
            </Match>
            <Match when={props.mode === "mixer"}>
              <MixerView
                clip={clip}
                selection={props.mixerSelection}
                onSelectionChange={(selection) => props.onMixerSelectionChange(selection)}
              />
            </Match>
          </Switch>
        )}
      </Show>
    </Panel>
  );
}
