// Pieces the clip core inspectors share: a label row with a mark of the sources that set or modulate the
// row's input, a mode select that shows what the document holds, and the names of a clip's members.
import { For, Show } from "solid-js";
import type { InstanceId } from "../../backend/protocol/values";
import type { CardPublisher } from "../../controls/marks/card_contexts";
import { ModulationMark } from "../../controls/marks/modulation_mark";
import type { ModulatedBy } from "../../modulation/use_clip";
import type { Clip, DocumentModel } from "../../stores/document/model";
import { instanceClip, clipDisplayName } from "../../vocabulary/input_paths";
import { disambiguateNames } from "../../vocabulary/labels";

export interface LabelRowProps {
  prefix: string;
  text: string;
  mark?: ModulatedBy | undefined;
  card?: CardPublisher | undefined;
}

export function LabelRow(props: LabelRowProps) {
  return (
    <p class={`${props.prefix}-label`}>
      <span class={`${props.prefix}-label-indicator`}>
        <Show when={props.mark && props.card && props.mark.sources.length > 0 ? props.mark : undefined}>
          {(mark) => <ModulationMark target={mark()} card={props.card!} placement="inline" />}
        </Show>
      </span>
      <span class={`${props.prefix}-label-text`} title={props.text}>
        {props.text}
      </span>
    </p>
  );
}

export interface ModeSelectProps<M extends string> {
  class: string;
  ariaLabel: string;
  options: readonly { value: M; label: string }[];
  mode: M | undefined;
  onChange: (mode: M) => Promise<unknown>;
}

// After a refused change the select shows the stored mode again; the refusal is passed on to the log.
export function ModeSelect<M extends string>(props: ModeSelectProps<M>) {
  let select: HTMLSelectElement | undefined;
  return (
    <select
      ref={select}
      class={props.class}
      aria-label={props.ariaLabel}
      onChange={(event) => {
        props.onChange(event.currentTarget.value as M).catch((error: unknown) => {
          if (select) select.value = props.mode ?? "";
          console.error(`Could not change the ${props.ariaLabel.toLowerCase()}:`, error);
        });
      }}
    >
      <For each={props.options}>
        {(option) => (
          <option value={option.value} selected={option.value === props.mode}>
            {option.label}
          </option>
        )}
      </For>
    </select>
  );
}

// The names of the clips a clip's members play, or `fallback` and the member's 1-based position where the
// instance or its clip is missing; equal names told apart.
export function memberNames(
  clip: Clip | undefined,
  document: DocumentModel,
  instances: readonly InstanceId[],
  fallback: string,
): string[] {
  return disambiguateNames(
    instances.map((instance, index) => {
      const played = clip && instanceClip(clip, instance, document);
      return played ? clipDisplayName(played) : `${fallback} ${index + 1}`;
    }),
  );
}
