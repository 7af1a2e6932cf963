// The state a project window owns (what is selected, which side panels are open) and the operations that
// change it. Each operation is one batch, so observers see only its end state. Call it under a reactive owner:
// the derived selections are memos.
import { batch, createMemo, createSignal, type Accessor } from "solid-js";
import type { ClipId, InputPath, Source } from "../backend/protocol/values";
import type { Clip } from "../stores/document/model";
import type { DiagnosticLocation } from "../vocabulary/diagnostic_messages";
import {
  effectiveMixerSelection,
  emptyExplorerSelection,
  inspectorSelection,
  locationClip,
  type ClipMode,
  type EditorSelection,
  type ExplorerSelection,
  type InspectorSelection,
  type MixerSelection,
  type RevealedTarget,
} from "./selection_model";

export interface ProjectSelection {
  selectedClip: Accessor<ClipId | null>;
  mode: Accessor<ClipMode>;
  editorSelection: Accessor<EditorSelection | null>;
  // As set; the mixer and the inspector see `effectiveMixerSelection`.
  mixerSelection: Accessor<MixerSelection | null>;
  effectiveMixerSelection: Accessor<MixerSelection | null>;
  selectedSource: Accessor<Source | null>;
  explorerSelection: Accessor<ExplorerSelection>;
  inspectorSelection: Accessor<InspectorSelection | null>;
  modulationPanelOpen: Accessor<boolean>;
  revealedTarget: Accessor<RevealedTarget | null>;
  problemsPanelOpen: Accessor<boolean>;

  selectClip(clip: ClipId | null): void;
  setMode(mode: ClipMode): void;
  setEditorSelection(selection: EditorSelection | null): void;
  setMixerSelection(selection: MixerSelection | null): void;
  setExplorerSelection(selection: ExplorerSelection): void;
  // From the inspector and the modulation panel: a source of a clip, or a clip.
  inspectorSelect(selection: InspectorSelection): void;
  selectSource(clip: ClipId, source: Source): void;
  revealTarget(clip: ClipId, target: InputPath): void;
  goToProblem(location: DiagnosticLocation): void;
  toggleModulationPanel(): void;
  toggleProblemsPanel(): void;
  openProblemsPanel(): void;
}

export function createProjectSelection(clipOf: (clip: ClipId) => Clip | undefined): ProjectSelection {
  const [selectedClip, setSelectedClip] = createSignal<ClipId | null>(null);
  const [mode, setModeValue] = createSignal<ClipMode>("editor");
  const [editorSelection, setEditorValue] = createSignal<EditorSelection | null>(null);
  const [mixerSelection, setMixerValue] = createSignal<MixerSelection | null>(null);
  const [selectedSource, setSelectedSource] = createSignal<Source | null>(null);
  const [explorerSelection, setExplorerSelection] = createSignal<ExplorerSelection>(emptyExplorerSelection());
  const [modulationPanelOpen, setModulationPanelOpen] = createSignal(false);
  const [revealedTarget, setRevealedTarget] = createSignal<RevealedTarget | null>(null);
  const [problemsPanelOpen, setProblemsPanelOpen] = createSignal(false);

  const selectedClipState = () => {
    const clip = selectedClip();
    return clip === null ? undefined : clipOf(clip);
  };
  const effective = createMemo(() => effectiveMixerSelection(selectedClipState(), mixerSelection()));
  const inspector = createMemo(() =>
    inspectorSelection({
      explorer: explorerSelection(),
      clipId: selectedClip(),
      clip: selectedClipState(),
      source: selectedSource(),
      mode: mode(),
      editor: editorSelection(),
      mixer: effective(),
    }),
  );

  function leaveProjectSelection(): void {
    if (explorerSelection().type === "project") setExplorerSelection(emptyExplorerSelection());
  }

  function selectClip(clip: ClipId | null): void {
    if (clip === selectedClip()) return;
    batch(() => {
      setSelectedClip(clip);
      setEditorValue(null);
      const first = clip === null ? undefined : clipOf(clip)?.mixer.channelsOrder[0];
      setMixerValue(first === undefined ? null : { type: "channel", id: first });
      setSelectedSource(null);
    });
  }

  // The tab, the editor and the mixer: each change leaves the project selection and the selected source.
  function setter<T>(set: (value: T) => void): (value: T) => void {
    return (value) =>
      batch(() => {
        leaveProjectSelection();
        set(value);
        setSelectedSource(null);
      });
  }

  function inspectorSelect(selection: InspectorSelection): void {
    batch(() => {
      leaveProjectSelection();
      if (selection.type === "source") {
        selectClip(selection.clipId);
        setSelectedSource(selection.source);
      } else if (selection.type === "clip") {
        selectClip(selection.id);
        setSelectedSource(null);
      }
    });
  }

  return {
    selectedClip,
    mode,
    editorSelection,
    mixerSelection,
    effectiveMixerSelection: effective,
    selectedSource,
    explorerSelection,
    inspectorSelection: inspector,
    modulationPanelOpen,
    revealedTarget,
    problemsPanelOpen,

    selectClip,
    setMode: setter(setModeValue),
    setEditorSelection: setter(setEditorValue),
    setMixerSelection: setter(setMixerValue),
    setExplorerSelection: (selection) => setExplorerSelection(selection),
    inspectorSelect,
    selectSource(clip, source) {
      batch(() => {
        inspectorSelect({ type: "source", clipId: clip, source });
        setModulationPanelOpen(true);
      });
    },
    revealTarget(clip, target) {
      batch(() => {
        leaveProjectSelection();
        selectClip(clip);
        setModulationPanelOpen(true);
        setRevealedTarget({ target });
      });
    },
    goToProblem(location) {
      const clip = locationClip(location);
      if (clip === undefined) return;
      batch(() => {
        leaveProjectSelection();
        selectClip(clip);
        setSelectedSource(null);
        if (location.type === "channel_step") {
          setModeValue("mixer");
          setMixerValue({ type: "effect", channelId: location.channel, step: location.step });
        } else if (location.type === "channel") {
          setModeValue("mixer");
          setMixerValue({ type: "channel", id: location.channel });
        } else {
          setModeValue("editor");
          setEditorValue(null);
        }
      });
    },
    toggleModulationPanel: () => setModulationPanelOpen((open) => !open),
    toggleProblemsPanel: () => setProblemsPanelOpen((open) => !open),
    openProblemsPanel: () => setProblemsPanelOpen(true),
  };
}
