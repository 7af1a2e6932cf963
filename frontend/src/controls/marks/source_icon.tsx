// The glyph of a modulation source's kind, stroked in the text colour on a 24-unit grid.
import { Show, type JSX } from "solid-js";

const glyphs: Record<string, () => JSX.Element> = {
  // A switch that is on.
  bool_input: () => (
    <>
      <rect x="2.5" y="6.5" width="19" height="11" rx="5.5" />
      <circle cx="16" cy="12" r="2.5" fill="currentColor" />
    </>
  ),
  // One step up.
  integer_input: () => <path d="M3 18 h8.5 V6 h8.5" />,
  // A rising curve.
  decimal_input: () => <path d="M3 18.5 c8 0 8.5-13 18-13" />,
  // A metronome.
  tempo: () => (
    <>
      <path d="M9.5 3 h5 l4 18 h-13 z" />
      <path d="M7.5 16 h9" />
      <path d="M12 16 l6-10" />
    </>
  ),
  // A die showing five.
  random: () => (
    <>
      <rect x="3" y="3" width="18" height="18" rx="3" />
      <circle cx="8.5" cy="8.5" r="1" fill="currentColor" />
      <circle cx="15.5" cy="8.5" r="1" fill="currentColor" />
      <circle cx="12" cy="12" r="1" fill="currentColor" />
      <circle cx="8.5" cy="15.5" r="1" fill="currentColor" />
      <circle cx="15.5" cy="15.5" r="1" fill="currentColor" />
    </>
  ),
  // One period of a sine wave.
  lfo: () => <path d="M2 12 c2.5-9 7.5-9 10 0 s7.5 9 10 0" />,
};

export interface SourceIconProps {
  kind: string | undefined;
  // Pixels, or a CSS length such as "1em".
  size?: number | string;
  onClick?: (event: MouseEvent) => void;
}

export function SourceIcon(props: SourceIconProps) {
  const glyph = () => (props.kind !== undefined && Object.hasOwn(glyphs, props.kind) ? glyphs[props.kind] : undefined);
  const size = () => props.size ?? 30;
  return (
    <div class="source-icon">
      <Show when={glyph()}>
        {(draw) => (
          <svg
            width={size()}
            height={size()}
            viewBox="0 0 24 24"
            fill="none"
            stroke="currentColor"
            stroke-width="2"
            stroke-linecap="round"
            stroke-linejoin="round"
            aria-hidden="true"
            onClick={(event) => props.onClick?.(event)}
          >
            {draw()()}
          </svg>
        )}
      </Show>
    </div>
  );
}
