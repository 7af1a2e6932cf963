// One of a clip's own inputs in the inputs section: a header that expands it, drags it and opens its menu,
// and while expanded its name, description and settings.
import { createEffect, createUniqueId, on, Show } from "solid-js";
import type { ClipId, ClipInputId, InputSetting } from "../../backend/protocol/values";
import { SourceIcon } from "../../controls/marks/source_icon";
import { TextField } from "../../controls/text_field";
import { useHoverTooltip } from "../../controls/hover_tooltip";
import { useDocument } from "../../stores/document/document_context";
import { contentType } from "../../vocabulary/labels";
import { sourceName } from "../../vocabulary/sources";
import { enteredName } from "./clip_settings";
import { InputSettingRow, InputSettings } from "./input_settings";

export interface InputsSectionRowProps {
  clipId: ClipId;
  input: ClipInputId;
  expanded: boolean;
  dragging: boolean;
  reordering: boolean;
  onPress: (event: PointerEvent) => void;
  onToggle: () => void;
  onContextMenu: (event: MouseEvent) => void;
}

export function InputsSectionRow(props: InputsSectionRowProps) {
  const document = useDocument();
  const clip = () => document.document.clips[props.clipId];
  const setting = () => clip()?.inputSettings[props.input];
  const name = () => {
    const found = clip();
    return found ? sourceName(found, { type: "input", input: props.input }) : "";
  };
  const description = () => setting()?.description ?? "";
  const kind = () => contentType(setting()?.content) ?? undefined;
  const descriptionId = createUniqueId();

  const showsTooltip = () => !props.expanded && !props.reordering && description() !== "";
  const tooltip = useHoverTooltip(() => <span class="floating-tooltip-text">{description()}</span>, {
    delayed: true,
    when: showsTooltip,
  });
  createEffect(on(showsTooltip, () => tooltip.onMouseLeave(), { defer: true }));

  let row: HTMLDivElement | undefined;
  createEffect(() => {
    if (props.expanded) row?.scrollIntoView?.({ block: "nearest" });
  });

  const actions = document.actions;
  const setSetting = (value: InputSetting) => actions.setInputSetting(props.clipId, props.input, value);

  return (
    <div
      ref={row}
      data-list-drop-item
      classList={{ "inputs-section-row": true, expanded: props.expanded, dragging: props.dragging }}
    >
      <button
        ref={tooltip.setRef}
        type="button"
        class="inputs-section-row-header"
        aria-expanded={props.expanded}
        aria-describedby={description() !== "" ? descriptionId : undefined}
        onPointerDown={(event) => props.onPress(event)}
        onClick={() => props.onToggle()}
        onContextMenu={(event) => props.onContextMenu(event)}
        onMouseEnter={tooltip.onMouseEnter}
        onMouseLeave={tooltip.onMouseLeave}
      >
        <span class="inputs-section-row-icon" aria-hidden="true">
          <SourceIcon kind={kind()} size="1em" />
        </span>
        <span class="inputs-section-row-name">{name()}</span>
        <tooltip.Tooltip />
      </button>
      <span id={descriptionId} hidden>
        {description()}
      </span>
      <Show when={props.expanded}>
        <div class="inputs-section-row-body">
          <div class="input-settings">
            <InputSettingRow label="Name">
              <TextField
                ariaLabel="Input name"
                value={name()}
                onCommit={(text) => actions.renameInput(props.clipId, props.input, enteredName(text))}
              />
            </InputSettingRow>
            <InputSettingRow label="Description" labelClass="input-setting-label-top">
              <TextField
                multiline
                ariaLabel="Input description"
                spellcheck
                placeholder={clip()?.public ? "Visible outside the project" : undefined}
                value={description()}
                onCommit={(text) => actions.setInputDescription(props.clipId, props.input, text)}
              />
            </InputSettingRow>
          </div>
          <InputSettings content={setting()?.content} setSetting={setSetting} />
        </div>
      </Show>
    </div>
  );
}
