// The project's context values and the contexts each clip needs from whatever plays it.
import type { ClipId, ContextKind, ScalarValue } from "../backend/protocol/values";
import { useDocument } from "../stores/document/document_context";

export function useContextValues() {
  const document = useDocument();
  const value = (context: ContextKind): ScalarValue | undefined => document.document.contextValues[context];
  return {
    needs: (clip: ClipId): ContextKind[] => document.clipContexts.get(clip)?.needs ?? [],
    value,
    // The back end keeps the tempo a decimal; anything else is a fault of ours, not of the project.
    tempo(): number | undefined {
      const tempo = value("tempo");
      if (tempo === undefined) return undefined;
      if (tempo.type !== "decimal") throw new Error(`Tempo is a decimal, not a ${tempo.type}`);
      return tempo.value;
    },
    set: (context: ContextKind, scalar: ScalarValue) => document.actions.setContextValue(context, scalar),
  };
}
