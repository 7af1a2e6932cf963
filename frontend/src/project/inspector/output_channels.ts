// Which mixer channel each of a clip's channel sources plays into, from the clip's output connections, and
// the edit that moves one source from a channel to another or to none.
import type { ChannelId, ChannelSource, ClipId } from "../../backend/protocol/values";
import { isRecord } from "../../platform/narrow";
import type { DocumentActions } from "../../stores/document/document_actions";
import type { Clip } from "../../stores/document/model";

export interface OutputConnection {
  source: ChannelSource;
  channel: ChannelId;
}

// The well-formed entries of the clip's `connections.outputs`; anything else reads as absent.
export function outputConnections(clip: Clip | undefined): OutputConnection[] {
  const connections = clip?.connections;
  if (!isRecord(connections) || !Array.isArray(connections["outputs"])) return [];
  const found: OutputConnection[] = [];
  for (const connection of connections["outputs"] as unknown[]) {
    if (!isRecord(connection) || typeof connection["channel"] !== "string") continue;
    const source = connection["source"];
    if (!isRecord(source) || typeof source["output"] !== "string") continue;
    if (source["type"] === "core_output") {
      found.push({ source: { type: "core_output", output: source["output"] }, channel: connection["channel"] });
    } else if (source["type"] === "instance_output" && typeof source["instance"] === "string") {
      found.push({
        source: { type: "instance_output", instance: source["instance"], output: source["output"] },
        channel: connection["channel"],
      });
    }
  }
  return found;
}

function sameChannelSource(a: ChannelSource, b: ChannelSource): boolean {
  if (a.type === "core_output") return b.type === "core_output" && a.output === b.output;
  return b.type === "instance_output" && a.instance === b.instance && a.output === b.output;
}

export function connectedChannel(clip: Clip | undefined, source: ChannelSource): ChannelId | undefined {
  return outputConnections(clip).find((connection) => sameChannelSource(connection.source, source))?.channel;
}

// Moving between two channels is one undo step; an unchanged channel sends nothing.
export async function setOutputChannel(
  actions: DocumentActions,
  clipId: ClipId,
  source: ChannelSource,
  current: ChannelId | undefined,
  next: ChannelId | undefined,
): Promise<void> {
  if (next === current) return;
  if (current !== undefined && next !== undefined) {
    await actions.transaction("Set Output Channel", (builder) => {
      builder.disconnectChannel(clipId, source, current);
      builder.connectChannel(clipId, source, next);
    });
  } else if (next !== undefined) await actions.connectChannel(clipId, source, next);
  else if (current !== undefined) await actions.disconnectChannel(clipId, source, current);
}
