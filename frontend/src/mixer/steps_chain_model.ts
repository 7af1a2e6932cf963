// What a channel strip's steps chain draws: the data type along the chain, split into stretches wherever a
// device changes it, the rail of each row, and which rails and rows light up for what the pointer is over.
// Pure.
import type { ChannelType, StepId } from "../backend/protocol/values";
import { monoType, sameChannelType } from "../stores/document/entries";
import { channelTypeLabel } from "../vocabulary/labels";

export interface ChainDevice {
  step: StepId;
  name: string;
  outputDataType: ChannelType;
}

// Where the pointer is: a stretch of one type, the node of a casting device, or the input's upmix node.
export type HoverTarget =
  | { type: "stretch"; index: number }
  | { type: "node"; device: number }
  | { type: "upmix" };

// The rail of one row, from the type above its middle to the type below.
export interface Rail {
  from: ChannelType;
  to: ChannelType;
  cast: boolean;
  tooltip: string;
}

export interface DeviceRow {
  rail: Rail;
  // The stretch of the device's input and of its output; equal unless the device casts.
  stretchBefore: number;
  stretchAfter: number;
}

export interface ChainLayout {
  inputRail: Rail;
  upmixed: boolean;
  devices: DeviceRow[];
  // The rail of the spacer and of the output row.
  outputRail: Rail;
  lastStretch: number;
}

export interface RailHighlight {
  before: boolean;
  after: boolean;
  node: boolean;
}

export type ChainRow = { type: "input" } | { type: "device"; index: number } | { type: "spacer" } | { type: "output" };

function rail(from: ChannelType, to: ChannelType, sources: readonly string[] = []): Rail {
  const cast = !sameChannelType(from, to);
  const names = cast ? `${channelTypeLabel(from)} → ${channelTypeLabel(to)}` : channelTypeLabel(to);
  return { from, to, cast, tooltip: sources.length > 0 ? `${names}: ${sources.join(", ")}` : names };
}

// `upmixedSources`: the names of the sources the channel widens from mono.
export function chainLayout(
  inputType: ChannelType,
  outputType: ChannelType,
  devices: readonly Pick<ChainDevice, "outputDataType">[],
  upmixedSources: readonly string[],
): ChainLayout {
  const upmixed = upmixedSources.length > 0;
  const rows: DeviceRow[] = [];
  let current = inputType;
  // c(i): the casting devices among the first i + 1.
  let casts = 0;
  for (const device of devices) {
    const before = casts;
    const row = rail(current, device.outputDataType);
    if (row.cast) casts++;
    rows.push({ rail: row, stretchBefore: before, stretchAfter: casts });
    current = device.outputDataType;
  }
  return {
    inputRail: rail(upmixed ? monoType : inputType, inputType, upmixedSources),
    upmixed,
    devices: rows,
    outputRail: rail(outputType, outputType),
    lastStretch: casts,
  };
}

// What the pointer over a row's rail points at.
export function railTarget(layout: ChainLayout, row: ChainRow): HoverTarget {
  switch (row.type) {
    case "input":
      return layout.upmixed && layout.inputRail.cast ? { type: "upmix" } : { type: "stretch", index: 0 };
    case "device": {
      const device = layout.devices[row.index];
      if (device?.rail.cast) return { type: "node", device: row.index };
      return { type: "stretch", index: device?.stretchAfter ?? 0 };
    }
    case "spacer":
    case "output":
      return { type: "stretch", index: layout.lastStretch };
  }
}

const isStretch = (target: HoverTarget | undefined, index: number) =>
  target?.type === "stretch" && target.index === index;

export function railHighlight(layout: ChainLayout, row: ChainRow, target: HoverTarget | undefined): RailHighlight {
  switch (row.type) {
    case "input":
      return { before: false, after: isStretch(target, 0), node: target?.type === "upmix" };
    case "device": {
      const device = layout.devices[row.index];
      if (!device) return { before: false, after: false, node: false };
      return {
        before: isStretch(target, device.stretchBefore),
        after: isStretch(target, device.stretchAfter),
        node: target?.type === "node" && target.device === row.index,
      };
    }
    case "spacer":
    case "output": {
      const lit = isStretch(target, layout.lastStretch);
      return { before: lit, after: lit, node: false };
    }
  }
}

// The type rows light up with the stretch they name.
export function typeRowHighlighted(layout: ChainLayout, row: "input" | "output", target: HoverTarget | undefined) {
  return isStretch(target, row === "input" ? 0 : layout.lastStretch);
}

export interface ChainEdges {
  firstSlotTop: number;
  lastSlotBottom: number;
  // Where the backgrounds of the sticky type rows end: the input row's bottom, the output row's top.
  inputEdge: number;
  outputEdge: number;
}

// Devices scrolled under a sticky type row are out of sight; none without devices.
export function hiddenDevices(edges: ChainEdges | undefined): { above: boolean; below: boolean } {
  if (!edges) return { above: false, below: false };
  return { above: edges.firstSlotTop < edges.inputEdge, below: edges.lastSlotBottom > edges.outputEdge };
}
