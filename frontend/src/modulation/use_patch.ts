// A clip's modulation patch for its views, and the patch's edits with the clip chosen.
import type { ClipId, ModulatorId, ModulatorKind } from "../backend/protocol/values";
import { useDocument } from "../stores/document/document_context";

export function usePatch(clipId: ClipId) {
  const document = useDocument();
  const edits = document.actions;
  return {
    patch: () => document.document.clips[clipId]?.patch,
    // Resolves with the new modulator's identifier.
    insertModulator: (kind: ModulatorKind, index: number) => edits.patchInsertModulator(clipId, kind, index),
    removeModulator: (modulator: ModulatorId) => edits.patchRemoveModulator(clipId, modulator),
    renameModulator: (modulator: ModulatorId, name: string | null) =>
      edits.patchRenameModulator(clipId, modulator, name),
  };
}
