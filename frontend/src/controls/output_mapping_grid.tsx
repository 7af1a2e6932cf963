// A SelectGrid with one row per output of a clip, choosing the channel it plays into or none.
import { SelectGrid } from "./select_grid";
import { type ChannelEntry, chosenChannel, type OutputRow, outputMappingGrid } from "./output_mapping_model";

export interface OutputMappingGridProps {
  outputs: OutputRow[];
  channels: ChannelEntry[];
  getMappedChannel: (output: string) => string | undefined;
  onChange: (output: string, channel: string | undefined) => void;
}

export function OutputMappingGrid(props: OutputMappingGridProps) {
  const grid = () => outputMappingGrid(props.outputs, props.channels, props.getMappedChannel);
  return (
    <SelectGrid
      rows={grid().rows}
      options={grid().options}
      onSelectionChange={(row, value) => {
        const output = props.outputs[row];
        if (output) props.onChange(output.id, chosenChannel(value));
      }}
    />
  );
}
