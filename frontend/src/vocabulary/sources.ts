// Modulation sources: their keys, contents, kinds and names, and the sources a clip offers. Pure.
import type { Source } from "../backend/protocol/values";
import { contextKinds, contextName, contextSource } from "../stores/document/context_registry";
import type { Clip } from "../stores/document/model";
import { contentType, modulatorName, sameKindIndex } from "./labels";

export function sourceParts(source: Source): [Source["type"], string] {
  switch (source.type) {
    case "input":
      return ["input", source.input];
    case "modulator":
      return ["modulator", source.modulator];
    case "context":
      return ["context", source.context];
  }
}

export function sourceKey(source: Source): string {
  const [type, id] = sourceParts(source);
  return `${type}:${id}`;
}

export function sameSource(a: Source, b: Source): boolean {
  return sourceKey(a) === sourceKey(b);
}

// undefined when the clip has no such input or modulator.
export function sourceContent(clip: Clip, source: Source): unknown {
  switch (source.type) {
    case "input":
      return clip.inputSettings[source.input]?.content;
    case "modulator":
      return clip.patch.modulators[source.modulator]?.content;
    case "context":
      return contextSource(source.context);
  }
}

// A context's kind, else its content's type (null when the content has none).
export function sourceKind(clip: Clip, source: Source): string | null {
  return source.type === "context" ? source.context : contentType(sourceContent(clip, source));
}

export function sourceName(clip: Clip, source: Source): string {
  switch (source.type) {
    case "context":
      return contextName(source.context);
    case "input": {
      const setting = clip.inputSettings[source.input];
      const of = (id: string) => clip.inputSettings[id]?.content;
      return modulatorName(
        setting?.name,
        contentType(setting?.content),
        sameKindIndex(clip.inputsOrder, of, source.input),
      );
    }
    case "modulator": {
      const modulator = clip.patch.modulators[source.modulator];
      const of = (id: string) => clip.patch.modulators[id]?.content;
      return modulatorName(
        modulator?.name,
        contentType(modulator?.content),
        sameKindIndex(clip.patch.order, of, source.modulator),
      );
    }
  }
}

export function clipSources(clip: Clip): Source[] {
  return [
    ...contextKinds().map((context): Source => ({ type: "context", context })),
    ...clip.inputsOrder.map((input): Source => ({ type: "input", input })),
    ...clip.patch.order.map((modulator): Source => ({ type: "modulator", modulator })),
  ];
}
