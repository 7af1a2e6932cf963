// The kind-specific settings of a clip's own input: its default and, for numbers, whether it is bipolar and
// its range. Only commits are sent.
import { Show, type JSX } from "solid-js";
import type { InputSetting } from "../../backend/protocol/values";
import type { EditPhase } from "../../controls/number/drag_scale";
import { UnitNumberInput, WholeNumberInput } from "../../controls/number/number_variants";
import { SliderStack } from "../../controls/slider_stack";
import { Toggle } from "../../controls/toggle";
import { numberSetting, readInputContent, sliderStep, type NumberInputContent } from "./input_settings_model";
import "./input_settings.css";

export interface InputSettingsProps {
  content: unknown;
  setSetting: (setting: InputSetting) => unknown;
}

export function InputSettingRow(props: { label: string; labelClass?: string; children: JSX.Element }) {
  return (
    <label class="input-setting">
      <span class={props.labelClass ? `input-setting-label ${props.labelClass}` : "input-setting-label"}>
        {props.label}
      </span>
      {props.children}
    </label>
  );
}

const checked = (event: Event) => (event.target as HTMLInputElement).checked;

function NumberField(props: { whole: boolean; value: number; onCommit: (value: number) => unknown }) {
  const onChange = (value: number, phase: EditPhase) => (phase === "commit" ? props.onCommit(value) : undefined);
  return (
    <Show
      when={props.whole}
      fallback={<UnitNumberInput unit="" value={{ kind: "known", value: props.value }} onChange={onChange} />}
    >
      <WholeNumberInput value={{ kind: "known", value: props.value }} onChange={onChange} />
    </Show>
  );
}

function NumberSettings(props: { content: NumberInputContent; setSetting: InputSettingsProps["setSetting"] }) {
  const whole = () => props.content.type === "integer_input";
  const send = (setting: "default" | "min" | "max") => (value: number) =>
    props.setSetting({ type: setting, value: numberSetting(props.content.type, value) });
  return (
    <>
      <InputSettingRow label="Bipolar">
        <Toggle
          value={{ kind: "known", value: props.content.bipolar }}
          onChange={(event) => props.setSetting({ type: "bipolar", value: checked(event) })}
        />
      </InputSettingRow>
      <InputSettingRow label="Default">
        <NumberField whole={whole()} value={props.content.default_value} onCommit={send("default")} />
      </InputSettingRow>
      <Show when={props.content.max > props.content.min}>
        <SliderStack
          class="input-setting-slider"
          value={{ kind: "known", value: props.content.default_value }}
          min={props.content.min}
          max={props.content.max}
          step={sliderStep(props.content)}
          onChange={(value, phase) => (phase === "commit" ? send("default")(value) : undefined)}
        />
      </Show>
      <InputSettingRow label="Min">
        <NumberField whole={whole()} value={props.content.min} onCommit={send("min")} />
      </InputSettingRow>
      <InputSettingRow label="Max">
        <NumberField whole={whole()} value={props.content.max} onCommit={send("max")} />
      </InputSettingRow>
    </>
  );
}

export function InputSettings(props: InputSettingsProps) {
  const content = () => readInputContent(props.content);
  const bool = () => {
    const read = content();
    return read?.type === "bool_input" ? read : undefined;
  };
  const number = () => {
    const read = content();
    return read && read.type !== "bool_input" ? read : undefined;
  };
  return (
    <div class="input-settings">
      <Show when={bool()}>
        {(read) => (
          <InputSettingRow label="Default">
            <Toggle
              value={{ kind: "known", value: read().default_value }}
              onChange={(event) =>
                props.setSetting({ type: "default", value: { type: "bool", value: checked(event) } })
              }
            />
          </InputSettingRow>
        )}
      </Show>
      <Show when={number()}>{(read) => <NumberSettings content={read()} setSetting={props.setSetting} />}</Show>
    </div>
  );
}
