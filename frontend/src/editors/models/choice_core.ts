// The model of one choice clip for its editor: its core and the insertion of an option.
import type { ClipId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import { choiceCoreOf } from "./cores";

export function useChoiceCore(clip: ClipId) {
  const document = useDocument();
  return {
    choice: () => choiceCoreOf(document.document.clips[clip]),
    actions: {
      // Resolves with the new option's instance once the document holds it.
      insertOption: (child: ClipId, index: number) => document.actions.choiceInsertOption(clip, child, index),
    },
  };
}
