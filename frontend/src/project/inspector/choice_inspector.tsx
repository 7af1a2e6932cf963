// The inspector section of a choice clip: how it chooses, the selection input and, in random mode, each
// option's weight.
import { For, Show } from "solid-js";
import type { ChoiceMode, ClipId } from "../../backend/protocol/values";
import { CoreNumberInputRow } from "../../controls/core_number_input_row";
import { choiceCoreOf } from "../../editors/models/cores";
import { useDocument } from "../../stores/document/document_context";
import { coreInputEntry } from "../../vocabulary/input_paths";
import { LabelRow, memberNames, ModeSelect } from "./core_inspector_parts";
import "./choice_inspector.css";

const modes = [
  { value: "selection", label: "Selection" },
  { value: "random", label: "Random" },
] as const;

export function ChoiceInspector(props: { clipId: ClipId }) {
  const document = useDocument();
  const clip = () => document.document.clips[props.clipId];
  const choice = () => choiceCoreOf(clip());
  const hasSelection = () => {
    const found = clip();
    return found !== undefined && coreInputEntry(found, "selection") !== undefined;
  };
  const weights = () => {
    const core = choice();
    if (core?.mode.type !== "random" || core.options.length === 0) return [];
    const names = memberNames(
      clip(),
      document.document,
      core.options.map((option) => option.instance),
      "Option",
    );
    return core.options.map((option, index) => ({ input: option.weight_input, name: names[index] ?? "" }));
  };

  return (
    <div class="choice-inspector">
      <h3 class="section-heading">Choice</h3>
      <LabelRow prefix="choice-inspector" text="Mode" />
      <ModeSelect
        class="choice-inspector-mode"
        ariaLabel="Choice mode"
        options={modes}
        mode={choice()?.mode.type}
        onChange={(type) => document.actions.choiceSetMode(props.clipId, { type } as ChoiceMode)}
      />
      <Show when={hasSelection()}>
        <CoreNumberInputRow
          clip={props.clipId}
          input="selection"
          label="Selection"
          ariaLabel="Choice selection"
          whole
          classPrefix="choice-inspector"
        />
      </Show>
      <Show when={weights().length > 0}>
        <h3 class="section-heading">Weights</h3>
        <For each={weights()}>
          {(weight) => (
            <CoreNumberInputRow
              clip={props.clipId}
              input={weight.input}
              label={weight.name}
              ariaLabel={`Weight of ${weight.name}`}
              classPrefix="choice-inspector"
            />
          )}
        </For>
      </Show>
    </div>
  );
}
