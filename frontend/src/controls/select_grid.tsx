// Labelled select boxes in the inspector's two-column grid; read-only when nobody listens for changes.
import { For } from "solid-js";
import "./select_grid.css";

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectGridRow {
  label: string;
  // The grid's shared options when absent.
  options?: SelectOption[];
  selectedValue: string;
}

export interface SelectGridProps {
  rows: SelectGridRow[];
  options: SelectOption[];
  onSelectionChange?: (row: number, value: string) => void;
}

export function SelectGrid(props: SelectGridProps) {
  return (
    <div class="select-grid">
      <For each={props.rows}>
        {(row, index) => (
          <>
            <p>{row.label}</p>
            <select
              disabled={props.onSelectionChange === undefined}
              onChange={(event) => props.onSelectionChange?.(index(), event.currentTarget.value)}
            >
              <For each={row.options ?? props.options}>
                {(option) => (
                  <option value={option.value} selected={option.value === row.selectedValue}>
                    {option.label}
                  </option>
                )}
              </For>
            </select>
          </>
        )}
      </For>
    </div>
  );
}
