// One channel of the mixer overview: its steps chain above, and at its foot the level (or note) meter with
// the problem marker, the editable name and the mark of a mixer output.
import { Show } from "solid-js";
import type { NoteActivity } from "../backend/protocol/process";
import type { ChannelType, StepId } from "../backend/protocol/values";
import { DiagnosticMarker } from "../controls/diagnostic_marker";
import { EditableLabel } from "../controls/tree/editable_label";
import type { Problems } from "../vocabulary/diagnostic_messages";
import { LevelMeter } from "./meters/level_meter";
import { NoteMeter } from "./meters/note_meter";
import type { PitchZoom } from "./meters/pitch_zoom";
import { StepsChain } from "./steps_chain";
import type { ChainDevice } from "./steps_chain_model";
import "./channel_strip.css";

export interface ChannelStripProps {
  name: string;
  isOutput: boolean;
  inputDataType: ChannelType;
  outputDataType: ChannelType;
  upmixedInputs: string[];
  problems: Problems;
  rms: () => readonly number[];
  peak: () => readonly number[];
  notes: () => NoteActivity | undefined;
  pitchZoom: PitchZoom;
  devices: ChainDevice[];
  selectedDeviceStep: StepId | undefined;
  selected: boolean;
  onRename: (text: string) => void;
  onClick: () => void;
  onContextMenu: (event: MouseEvent) => void;
  onInputTypeClick: (element: HTMLElement) => void;
  onSelectDevice: (step: StepId) => void;
  scroller: HTMLElement | undefined;
}

export function ChannelStrip(props: ChannelStripProps) {
  return (
    <div
      class="channel-strip"
      classList={{ selected: props.selected }}
      onClick={() => props.onClick()}
      onContextMenu={(event) => props.onContextMenu(event)}
    >
      <StepsChain
        inputDataType={props.inputDataType}
        outputDataType={props.outputDataType}
        upmixedInputs={props.upmixedInputs}
        devices={props.devices}
        selectedStep={props.selectedDeviceStep}
        onSelectStep={(step) => props.onSelectDevice(step)}
        onInputTypeClick={(element) => props.onInputTypeClick(element)}
        scroller={props.scroller}
      />
      <div class="channel-strip-foot">
        <div class="channel-strip-level-meter">
          <Show
            when={props.outputDataType.type === "notes"}
            fallback={<LevelMeter rms={props.rms()} peak={props.peak()} />}
          >
            <NoteMeter activity={() => props.notes()} zoom={props.pitchZoom} labels />
          </Show>
          <span class="channel-strip-problems">
            <DiagnosticMarker problems={props.problems.messages} severity={props.problems.severity} size={12} />
          </span>
        </div>
        <EditableLabel class="channel-strip-name" text={props.name} onChange={(text) => props.onRename(text)} />
        <div class="channel-strip-output" classList={{ active: props.isOutput }} />
      </div>
      <span class="channel-strip-frame" aria-hidden="true" />
    </div>
  );
}
