// The inspector panel's title for a selection. Pure: reads the document model.
import { choiceCoreOf } from "../../editors/models/cores";
import { sequenceCoreOf } from "../../editors/layout/sequence_core";
import { stackCoreOf } from "../../modulation/use_stack";
import type { Clip, DocumentModel } from "../../stores/document/model";
import { clipDisplayName } from "../../vocabulary/input_paths";
import { clipKindLabels, contentType, modulatorKindLabel } from "../../vocabulary/labels";
import type { InspectorSelection } from "../selection_model";

// A modulator's title is drawn with its kind's icon; `kind` is none when the modulator is missing.
export type InspectorTitle = { type: "text"; text: string } | { type: "modulator"; kind: string | null; label: string };

const text = (value: string): InspectorTitle => ({ type: "text", text: value });

function clipOf(document: DocumentModel, id: string): Clip | undefined {
  return Object.hasOwn(document.clips, id) ? document.clips[id] : undefined;
}

// "{clip} - {member} {n}", n counting from 1; the member word alone when the clip has no such core, and
// without a number when the instance is not among its members.
function memberTitle(clip: Clip | undefined, instances: readonly string[] | undefined, instance: string, word: string) {
  if (!clip || !instances) return text(word);
  const at = instances.indexOf(instance);
  return text(`${clipDisplayName(clip)} - ${at < 0 ? word : `${word} ${at + 1}`}`);
}

export function inspectorTitle(selection: InspectorSelection | null, document: DocumentModel): InspectorTitle {
  if (!selection) return text("Inspector");
  switch (selection.type) {
    case "project":
      return text("Project");
    case "clip": {
      const clip = clipOf(document, selection.id);
      return text(clip ? clipKindLabels[clip.kind].label : "Unknown Clip");
    }
    case "source": {
      const clip = clipOf(document, selection.clipId);
      const source = selection.source;
      if (!clip) return text(source.type === "input" ? "Unknown Clip" : "Modulator");
      if (source.type === "input") return text(clipKindLabels[clip.kind].label);
      if (source.type !== "modulator") return text("Inspector");
      const modulator = Object.hasOwn(clip.patch.modulators, source.modulator)
        ? clip.patch.modulators[source.modulator]
        : undefined;
      if (!modulator) return { type: "modulator", kind: null, label: "Modulator" };
      const kind = contentType(modulator.content);
      return { type: "modulator", kind, label: modulatorKindLabel(kind) };
    }
    case "sequence_stage": {
      const clip = clipOf(document, selection.clipId);
      return memberTitle(clip, sequenceCoreOf(clip)?.stages, selection.instance, "Stage");
    }
    case "stack_layer": {
      const clip = clipOf(document, selection.clipId);
      const layers = stackCoreOf(clip)?.layers.map((layer) => layer?.instance);
      return memberTitle(clip, layers, selection.instance, "Layer");
    }
    case "choice_option": {
      const clip = clipOf(document, selection.clipId);
      const options = choiceCoreOf(clip)?.options.map((option) => option?.instance);
      return memberTitle(clip, options, selection.instance, "Option");
    }
    case "timeline_item": {
      const clip = clipOf(document, selection.clipId);
      return text(clip ? `${clipDisplayName(clip)} - Item` : "Item");
    }
    case "loop_child": {
      const clip = clipOf(document, selection.clipId);
      return text(clip ? `${clipDisplayName(clip)} - Content` : "Content");
    }
    case "channel":
      return text("Channel");
    case "effect": {
      const clip = clipOf(document, selection.clipId);
      const channel = clip && Object.hasOwn(clip.mixer.channels, selection.channelId)
        ? clip.mixer.channels[selection.channelId]
        : undefined;
      const device = channel?.devices.find((found) => found.step === selection.step);
      return text(device ? device.kind.charAt(0).toUpperCase() + device.kind.slice(1) : "Effect");
    }
    default:
      return text("Inspector");
  }
}
