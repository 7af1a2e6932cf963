// The model of one sequence clip for its editor: its core.
import type { ClipId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import { sequenceCoreOf } from "../layout/sequence_core";

export function useSequenceCore(clip: ClipId) {
  const document = useDocument();
  return { sequence: () => sequenceCoreOf(document.document.clips[clip]) };
}
