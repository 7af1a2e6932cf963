// Where the rack puts things on its grid and what its type rail shows: the places where a device changes
// the data type, the stretches of one type between them, and the nodes that mark each change. Pure.
import type { ChannelType } from "../../backend/protocol/values";
import { sameChannelType, monoType } from "../../stores/document/entries";
import { channelTypeLabel } from "../../vocabulary/labels";

// Grid columns, 1-based: the input meter, then each device followed by its meter, then the add button.
export const inputMeterColumn = 1;
export const deviceColumn = (index: number): number => 2 + 2 * index;
export const deviceMeterColumn = (index: number): number => 3 + 2 * index;
export const addButtonColumn = (deviceCount: number): number => 2 + 2 * deviceCount;

// Slot s is the boundary after s devices; its meter is the input's for s = 0, else the meter after device s - 1.
export const slotMeterColumn = (slot: number): number => (slot === 0 ? inputMeterColumn : deviceMeterColumn(slot - 1));

export interface Cast {
  slot: number;
  from: ChannelType;
  to: ChannelType;
}

export interface Stretch {
  type: ChannelType;
  label: string;
  // Grid lines: the stretch covers columns start to end - 1.
  columnStart: number;
  columnEnd: number;
  first: boolean;
  last: boolean;
}

export interface RailNode {
  column: number;
  tooltip: string;
}

export interface TypeRail {
  stretches: Stretch[];
  nodes: RailNode[];
}

// The devices that give out another type than they receive.
export function chainCasts(inputType: ChannelType, outputTypes: readonly ChannelType[]): Cast[] {
  const casts: Cast[] = [];
  let current = inputType;
  outputTypes.forEach((output, index) => {
    if (!sameChannelType(current, output)) casts.push({ slot: index + 1, from: current, to: output });
    current = output;
  });
  return casts;
}

export function castText(from: ChannelType, to: ChannelType): string {
  return `${channelTypeLabel(from)} → ${channelTypeLabel(to)}`;
}

// `upmixedSources`: the names of the sources the channel widens from mono, in the order to show them.
export function typeRail(
  inputType: ChannelType,
  outputTypes: readonly ChannelType[],
  upmixedSources: readonly string[],
): TypeRail {
  const deviceCount = outputTypes.length;
  const casts = chainCasts(inputType, outputTypes);
  const boundaries = [0, ...casts.map((cast) => cast.slot), deviceCount];
  const stretches = casts.length + 1;
  const upmixed = upmixedSources.length > 0;

  const rail: TypeRail = { stretches: [], nodes: [] };
  for (let index = 0; index < stretches; index++) {
    const type = index === 0 ? inputType : casts[index - 1]!.to;
    const last = index === stretches - 1;
    rail.stretches.push({
      type,
      label: channelTypeLabel(type),
      columnStart: slotMeterColumn(boundaries[index]!),
      // The last stretch reaches over the add button.
      columnEnd: last ? addButtonColumn(deviceCount) + 1 : slotMeterColumn(boundaries[index + 1]!) + 1,
      first: index === 0 && !upmixed,
      last,
    });
  }
  if (upmixed) {
    rail.nodes.push({
      column: inputMeterColumn,
      tooltip: `${castText(monoType, inputType)}: ${upmixedSources.join(", ")}`,
    });
  }
  for (const cast of casts) {
    rail.nodes.push({ column: slotMeterColumn(cast.slot), tooltip: castText(cast.from, cast.to) });
  }
  return rail;
}

// The block menu's entry that moves a device and every one after it to the parent clip.
export function moveToParentText(devicesFromHere: number): string {
  return devicesFromHere === 1 ? "Move to Parent" : `Move ${devicesFromHere} Devices to Parent`;
}
