// The rows and options of the grid that maps a clip's outputs to mixer channels; no Solid, no DOM.
import type { SelectGridRow, SelectOption } from "./select_grid";

// The option value that stands for "not connected".
export const noChannel = "<no-channel>";
const noChannelOption: SelectOption = { value: noChannel, label: "No channel" };

export interface OutputRow {
  id: string;
  name: string;
  // Still connected, but no longer an output of its clip.
  missing?: boolean;
}

export interface ChannelEntry {
  id: string;
  name: string;
}

export function outputMappingGrid(
  outputs: readonly OutputRow[],
  channels: readonly ChannelEntry[],
  mappedChannel: (output: string) => string | undefined,
): { rows: SelectGridRow[]; options: SelectOption[] } {
  const channelOptions = channels.map((channel) => ({ value: channel.id, label: channel.name }));
  const rows = outputs.map((output): SelectGridRow => {
    const mapped = mappedChannel(output.id);
    const row: SelectGridRow = { label: output.name, selectedValue: mapped ?? noChannel };
    // A missing output can be disconnected but not moved to another channel.
    if (output.missing) {
      row.options = [...channelOptions.filter((option) => option.value === mapped), noChannelOption];
    }
    return row;
  });
  return { rows, options: [...channelOptions, noChannelOption] };
}

export function chosenChannel(value: string): string | undefined {
  return value === noChannel ? undefined : value;
}
