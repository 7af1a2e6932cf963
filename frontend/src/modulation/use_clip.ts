// One clip as its value controls read it: what drives and modulates each target, how far it reaches, what
// is stored, and the clip's edits with the clip already chosen. A clip that doesn't exist reads as empty.
import { useContext } from "solid-js";
import type {
  ChannelId,
  ChannelSource,
  ClipColor,
  ClipId,
  InputPath,
  InstanceId,
  ModulationMapping,
  ScalarValue,
  Source,
} from "../backend/protocol/values";
import { useDocument } from "../stores/document/document_context";
import type { Clip } from "../stores/document/model";
import { OpenSourceContext, OpenTargetContext } from "../stores/document/open_contexts";
import { sameSource } from "../vocabulary/sources";
import {
  depthControl,
  drivenBy,
  inputTraits,
  modulationEntry,
  modulationShape,
  modulationTerms,
  reachableRange,
  sourceInfo,
  storedInputValue,
  type DepthControl,
  type ModulationTerm,
} from "./clip_model";
import type { Driven, SourceInfo, ValueRange } from "./control_value";

export interface ModulatedBy {
  sources: SourceInfo[];
  open?: () => void;
}

export function useClip(clipId: ClipId) {
  const document = useDocument();
  const openSource = useContext(OpenSourceContext);
  const openTarget = useContext(OpenTargetContext);
  const clip = (): Clip | undefined => document.document.clips[clipId];
  const info = (found: Clip, source: Source) => sourceInfo(found, clipId, source, openSource);

  const selectors = {
    kind: () => clip()?.kind,
    instanceIds: (): InstanceId[] => Object.keys(clip()?.instances ?? {}),
    instance: (instance: InstanceId) => clip()?.instances[instance],
    modulatedBy(target: InputPath, options: { base?: boolean } = {}): ModulatedBy {
      const found = clip();
      const sources: SourceInfo[] = [];
      const entry = found && modulationEntry(found, target);
      if (found && entry) {
        if (entry.base && options.base !== false) sources.push(info(found, entry.base));
        for (const { source } of entry.sources) sources.push(info(found, source));
      }
      return openTarget ? { sources, open: () => openTarget(clipId, target) } : { sources };
    },
    modulationTerms(target: InputPath): ModulationTerm[] {
      const found = clip();
      return found ? modulationTerms(found, clipId, target, document.document, openSource) : [];
    },
    driven(target: InputPath, min?: number, max?: number): Driven | undefined {
      const found = clip();
      if (!found) return undefined;
      const integer = inputTraits(found, target, document.document)?.default_value?.type === "integer";
      return drivenBy(found, clipId, target, { min, max, integer }, openSource);
    },
    driver(target: InputPath): SourceInfo | undefined {
      const found = clip();
      const base = found && modulationEntry(found, target)?.base;
      return found && base ? info(found, base) : undefined;
    },
    reachableRange(target: InputPath, value: number, min?: number, max?: number): ValueRange | undefined {
      const found = clip();
      if (!found) return undefined;
      const previews = document.previews;
      return reachableRange(found, target, {
        value: previews.inputValue(clipId, target) ?? value,
        min,
        max,
        depth: (source, stored) => previews.depth(clipId, target, source) ?? stored,
      });
    },
    isConnectedTo(target: InputPath, source: Source): boolean {
      const found = clip();
      const entry = found && modulationEntry(found, target);
      return entry?.sources.some((connected) => sameSource(connected.source, source)) ?? false;
    },
    inputValue<F>(target: InputPath, fallback: F): ScalarValue | F {
      const found = clip();
      return (found && storedInputValue(found, target)) ?? fallback;
    },
    depthControl(target: InputPath): DepthControl | undefined {
      const found = clip();
      return found && depthControl(found, target, document.document);
    },
    modulationShape(target: InputPath) {
      const found = clip();
      return found ? modulationShape(found, target) : "linear";
    },
    startingDepth(target: InputPath): number {
      return selectors.depthControl(target)?.default ?? 0;
    },
  };

  const edits = document.actions;
  const actions = {
    rename: (name: string | null) => edits.renameClip(clipId, name),
    setDescription: (description: string) => edits.setClipDescription(clipId, description),
    setColor: (color: ClipColor) => edits.setClipColor(clipId, color),
    setPublic: (flag: boolean) => edits.setClipPublic(clipId, flag),
    connectSource: (source: Source, target: InputPath, mapping: ModulationMapping) =>
      edits.connectSource(clipId, source, target, mapping),
    disconnectSource: (source: Source, target: InputPath) => edits.disconnectSource(clipId, source, target),
    setModulationMapping: (source: Source, target: InputPath, mapping: ModulationMapping) =>
      edits.setModulationMapping(clipId, source, target, mapping),
    setInputValue: (target: InputPath, value: ScalarValue) => edits.setInputValue(clipId, target, value),
    setInputBase: (target: InputPath, source: Source) => edits.setInputBase(clipId, target, source),
    clearInputBase: (target: InputPath) => edits.clearInputBase(clipId, target),
    connectChannel: (source: ChannelSource, channel: ChannelId) => edits.connectChannel(clipId, source, channel),
    disconnectChannel: (source: ChannelSource, channel: ChannelId) =>
      edits.disconnectChannel(clipId, source, channel),
  };

  return { clip, selectors, actions };
}
