// How views name what feeds a mixer channel: a send of the same mixer, the clip's own core output or an
// instance's output, and the sources that a channel widens from mono. Pure.
import type { ChannelUpmix } from "../backend/protocol/answers";
import type { ChannelId, ChannelSource, ClipId, StepId } from "../backend/protocol/values";
import type { Clip, DocumentModel } from "../stores/document/model";
import { clipDisplayName, instanceClip } from "./input_paths";
import { channelName } from "./labels";
import { sortInLocale } from "./locale_order";

export type ChannelFeed = { type: "send"; channel: ChannelId; step?: StepId } | ChannelSource;

// Where an upmixed signal comes from, as the upmix list carries it.
export type UpmixOrigin =
  | { type: "send"; channel: ChannelId; step: StepId }
  | { type: "source"; source: ChannelSource };

function mixerChannelName(clip: Clip, channel: ChannelId): string {
  const found = clip.mixer.channels[channel];
  return found ? channelName(found.name, clip.mixer.channelsOrder.indexOf(channel)) : "Unknown";
}

export function channelSourceName(clip: Clip | undefined, from: ChannelFeed, document: DocumentModel): string {
  if (!clip) return "Unknown";
  switch (from.type) {
    case "send":
      return mixerChannelName(clip, from.channel);
    case "core_output":
      return clipDisplayName(clip);
    case "instance_output": {
      const played = instanceClip(clip, from.instance, document);
      if (!played) return "Unknown";
      const name = clipDisplayName(played);
      return played.mixer.outputs.length > 1 ? `${name} / ${mixerChannelName(played, from.output)}` : name;
    }
    default:
      return "Unknown";
  }
}

function feedOf(origin: UpmixOrigin): ChannelFeed {
  return origin.type === "source" ? origin.source : origin;
}

// The names of the sources that the channel widens, in locale order.
export function upmixedSources(
  upmixes: readonly ChannelUpmix[],
  clip: ClipId,
  channel: ChannelId,
  document: DocumentModel,
): string[] {
  const names = upmixes
    .filter((upmix) => upmix.clip === clip && upmix.channel === channel)
    .map((upmix) => channelSourceName(document.clips[clip], feedOf(upmix.from as UpmixOrigin), document));
  return sortInLocale(names);
}
