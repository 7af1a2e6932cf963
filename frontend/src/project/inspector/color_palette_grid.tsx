// A grid of colour swatches, one button per palette index; a click picks that index.
import { For } from "solid-js";
import "./color_palette_grid.css";

export interface ColorPaletteGridProps {
  size: number;
  value: number;
  colorCss: (index: number) => string;
  colorName?: ((index: number) => string) | undefined;
  onChange: (index: number) => unknown;
}

export function ColorPaletteGrid(props: ColorPaletteGridProps) {
  const indices = () => Array.from({ length: Math.max(0, Math.trunc(props.size)) }, (_, index) => index);
  return (
    <div class="color-palette-grid">
      <For each={indices()}>
        {(index) => (
          <button
            type="button"
            classList={{ "palette-color": true, selected: props.value === index }}
            style={{ background: props.colorCss(index) }}
            title={props.colorName?.(index) ?? `Color ${index}`}
            aria-pressed={props.value === index}
            onClick={() => props.onChange(index)}
          />
        )}
      </For>
    </div>
  );
}
