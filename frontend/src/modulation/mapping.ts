// The window-wide pending mapping (a source the user picked and now wants to connect to a target), the rules
// that refuse a target with a reason, and what a target does when it is clicked while one is pending.
import { createContext, createRenderEffect, createSignal, onCleanup, useContext, type Accessor } from "solid-js";
import type { ClipId, InputKind, InputPath, Source } from "../backend/protocol/values";
import { baseMismatchText, compatibleKinds, connectionProblem } from "../vocabulary/modulation_rules";
import { useClip } from "./use_clip";

export interface PendingMapping {
  clipId: ClipId;
  source: Source;
  sourceKind: InputKind;
  // "additive" connects the source as a modulation; "base" makes it the target's base.
  kind: "additive" | "base";
}

export interface ModulationMappingValue {
  mappingState: Accessor<PendingMapping | undefined>;
  startMapping(clipId: ClipId, source: Source, sourceKind: InputKind, kind?: PendingMapping["kind"]): void;
  cancelMapping(): void;
}

export const ModulationMappingContext = createContext<ModulationMappingValue | undefined>(undefined);

export function createModulationMapping(): ModulationMappingValue {
  const [mappingState, setMappingState] = createSignal<PendingMapping>();
  return {
    mappingState,
    startMapping: (clipId, source, sourceKind, kind = "additive") =>
      setMappingState({ clipId, source, sourceKind, kind }),
    cancelMapping: () => setMappingState(undefined),
  };
}

// The class the window's root carries while a mapping is pending, which runs the theme's hue animation. The
// hue is an inherited property animated on the root, so while it runs every element of the page is styled
// again each frame: with thousands of elements (a large project's clip tree), a frame then takes longer than
// a second. Only the displays of a pending mapping show the hue.
export const mappingRootClass = "modulation-mapping";

// Keeps `mappingRootClass` on `root` while a mapping is pending, and takes it off with the owner.
export function markPendingMapping(mapping: ModulationMappingValue, root: Element): void {
  createRenderEffect(() => root.classList.toggle(mappingRootClass, mapping.mappingState() !== undefined));
  onCleanup(() => root.classList.remove(mappingRootClass));
}

export function useModulationMapping(): ModulationMappingValue {
  const value = useContext(ModulationMappingContext);
  if (!value) throw new Error("useModulationMapping used outside ModulationMappingContext");
  return value;
}

// The mapping pending for this clip, if any.
function pendingFor(mapping: ModulationMappingValue, clipId: ClipId): PendingMapping | undefined {
  const pending = mapping.mappingState();
  return pending?.clipId === clipId ? pending : undefined;
}

export function useMappingRefusal(clipId: ClipId): (target: InputPath, targetKind: InputKind) => string | undefined {
  const mapping = useModulationMapping();
  const clip = useClip(clipId);
  return (target, targetKind) => {
    const pending = pendingFor(mapping, clipId);
    if (!pending) return undefined;
    if (pending.kind === "base") {
      return compatibleKinds(pending.sourceKind, targetKind)
        ? undefined
        : baseMismatchText(pending.sourceKind, targetKind);
    }
    return (
      connectionProblem({
        alreadyConnected: clip.selectors.isConnectedTo(target, pending.source),
        sourceKind: pending.sourceKind,
        targetKind,
      }) ?? undefined
    );
  };
}

// Makes the pending source the target's base, ending the mapping at once; false when no base mapping is
// pending for this clip.
export function useBaseAssignment(clipId: ClipId): (target: InputPath) => boolean {
  const mapping = useModulationMapping();
  const clip = useClip(clipId);
  return (target) => {
    const pending = pendingFor(mapping, clipId);
    if (pending?.kind !== "base") return false;
    clip.actions.setInputBase(target, pending.source).catch((error: unknown) => {
      console.error("Could not set the input's base:", error);
    });
    mapping.cancelMapping();
    return true;
  };
}

export interface MappingTarget {
  // Whether a mapping is pending for this clip, so that targets show their overlays.
  pending(): boolean;
  refusal(target: InputPath, targetKind: InputKind): string | undefined;
  // What a target's overlay does on click. A refused connect leaves the mapping pending.
  map(target: InputPath, targetKind: InputKind): Promise<void>;
}

export function useMappingTarget(clipId: ClipId): MappingTarget {
  const mapping = useModulationMapping();
  const clip = useClip(clipId);
  const refusal = useMappingRefusal(clipId);
  const assignBase = useBaseAssignment(clipId);
  return {
    pending: () => pendingFor(mapping, clipId) !== undefined,
    refusal,
    async map(target, targetKind) {
      // A refused target sends nothing, whatever the kind of mapping.
      if (refusal(target, targetKind) !== undefined) return;
      if (assignBase(target)) return;
      const pending = pendingFor(mapping, clipId);
      if (!pending) return;
      const connection =
        targetKind === "bool"
          ? ({ type: "bool" } as const)
          : ({ type: "number", depth: clip.selectors.startingDepth(target) } as const);
      try {
        await clip.actions.connectSource(pending.source, target, connection);
      } catch (error) {
        console.error("Could not connect the source:", error);
        return;
      }
      // Only the mapping that was connected ends; one started meanwhile stays.
      if (mapping.mappingState() === pending) mapping.cancelMapping();
    },
  };
}
