// The lower half of the mixer: the selected channel's devices from left to right, each followed by a meter
// of what it gives out, over a rail that names the data type along the chain, and an add button at the end.
// Every edit goes through the clip's mixer actions; parameter drags only preview.
import { createMemo, For, Show } from "solid-js";
import { MutationFailed } from "../../backend/client";
import type { ChannelId, ClipId, DeviceKind, InputPath, StepId } from "../../backend/protocol/values";
import type { EditPhase } from "../../controls/number/drag_scale";
import { openPopupMenu, popupMenuPosition, type MenuItemSpec } from "../../controls/popup_menu";
import { StippledAddButton } from "../../controls/stippled_add_button";
import { useMixer } from "../../modulation/use_mixer";
import { showMessage } from "../../platform/dialog";
import { useDocument } from "../../stores/document/document_context";
import type { Device, DeviceParam } from "../../stores/document/model";
import { upmixedSources } from "../../vocabulary/channel_sources";
import { stepProblems } from "../../vocabulary/diagnostic_messages";
import { devicesForType } from "../device_catalogue";
import { paramScalarValue } from "../device_params";
import { DeviceBlock } from "../devices/device_block";
import { deviceClipboardItems, type DeviceClipboard } from "../devices/device_clipboard";
import { createPitchZoom, type PitchZoom } from "../meters/pitch_zoom";
import { addDeviceMenu } from "./add_device_menu";
import { ChainLevelMeter } from "./chain_level_meter";
import {
  addButtonColumn,
  deviceColumn,
  deviceMeterColumn,
  inputMeterColumn,
  moveToParentText,
} from "./rack_model";
import { TypeRails } from "./type_rails";
import "./channel_device_rack.css";

export interface ChannelDeviceRackProps {
  clip: ClipId;
  channel: ChannelId | undefined;
  selectedEffectStep: StepId | undefined;
  onSelectEffect: (step: StepId) => void;
  clipboard: DeviceClipboard;
}

const moveToParentTitle = "Couldn't move to the parent";

export function ChannelDeviceRack(props: ChannelDeviceRackProps) {
  // The chain, its pitch zoom and its mixer are built anew for each channel (and clip) shown.
  const shown = createMemo(
    () => (props.channel === undefined ? undefined : { clip: props.clip, channel: props.channel }),
    undefined,
    { equals: (a, b) => a?.clip === b?.clip && a?.channel === b?.channel },
  );
  return (
    <div class="channel-device-rack">
      <Show when={shown()} keyed fallback={<div class="channel-device-rack-empty">Select a channel</div>}>
        {(selected) => (
          <RackChain
            clip={selected.clip}
            channel={selected.channel}
            selectedEffectStep={props.selectedEffectStep}
            onSelectEffect={(step) => props.onSelectEffect(step)}
            clipboard={props.clipboard}
          />
        )}
      </Show>
    </div>
  );
}

interface RackChainProps {
  clip: ClipId;
  channel: ChannelId;
  selectedEffectStep: StepId | undefined;
  onSelectEffect: (step: StepId) => void;
  clipboard: DeviceClipboard;
}

function RackChain(props: RackChainProps) {
  // Fixed for the chain's lifetime: the rack builds another chain for another channel or clip.
  const { clip, channel } = props;
  const document = useDocument();
  const mixer = useMixer(clip);
  const zoom = createPitchZoom();
  const found = () => mixer.selectors.channel(channel);
  const devices = () => mixer.selectors.channelDevices(channel);
  // Blocks are keyed by step, so a device keeps its block (and its controls' state) across document updates.
  const steps = createMemo(() => devices().map((device) => device.step), undefined, {
    equals: (a, b) => a.length === b.length && a.every((step, index) => step === b[index]),
  });
  const deviceByStep = createMemo(() => new Map(devices().map((device) => [device.step, device])));
  const isOutput = () => mixer.mixer()?.outputs.includes(channel) ?? false;
  const sources = () => upmixedSources(document.channelUpmixes, clip, channel, document.document);

  async function moveToParent(step: StepId): Promise<void> {
    try {
      await mixer.actions.moveToParent(channel, step);
    } catch (error) {
      const message = error instanceof MutationFailed ? error.error.message : String(error);
      await showMessage(message, { title: moveToParentTitle, kind: "error" });
    }
  }

  function toggleBypass(device: Device): void {
    mixer.actions
      .setStepBypassed(channel, device.step, !device.bypassed)
      .catch((error: unknown) => console.error("Could not switch the device on or off:", error));
  }

  function changeParam(step: StepId, param: DeviceParam, value: number, phase: EditPhase): Promise<void> {
    const target: InputPath = { type: "device_param", channel, step, param: param.id };
    const sent =
      phase === "commit"
        ? document.actions.setInputValue(clip, target, paramScalarValue(param, value))
        : document.previewInputValue(clip, target, phase === "move" ? { type: "move", value } : { type: "cancel" });
    // A refused commit leaves the document as it was, and the control shows its value again.
    return sent.catch((error: unknown) => console.error(`Could not set ${param.name}:`, error));
  }

  async function openAddMenu(event: MouseEvent): Promise<void> {
    event.preventDefault();
    const at = popupMenuPosition(event);
    const here = found();
    if (!here) return;
    // The menu inserts where the chain ended, and offers what the clipboard held, when it opened.
    const index = devices().length;
    let paste: MenuItemSpec | undefined;
    try {
      paste = await props.clipboard.pasteItem(channel, null);
    } catch (error) {
      console.error("Could not make the Paste entry:", error);
    }
    const choose = async (kind: DeviceKind) => {
      const step = await mixer.actions.insertDevice(channel, kind, index);
      props.onSelectEffect(step);
    };
    const menu = addDeviceMenu(devicesForType(here.outputDataType), paste, choose);
    openPopupMenu(at.x, at.y, menu.items, { search: menu.search });
  }

  return (
    <div
      class="channel-device-rack-chain"
      onContextMenu={(event) => {
        // A block's own menu has taken the event already.
        if (!event.defaultPrevented) void openAddMenu(event);
      }}
    >
      <Show when={found()}>
        {(here) => (
          <div class="channel-device-rack-meter-slot" style={{ "grid-column": String(inputMeterColumn) }}>
            <ChainLevelMeter
              clip={clip}
              channel={channel}
              source={{ type: "input" }}
              dataType={here().inputDataType}
              pitchZoom={zoom}
            />
          </div>
        )}
      </Show>
      <For each={steps()}>
        {(step, index) => (
          <Show when={deviceByStep().get(step)}>
            {(device) => (
              <>
                <DeviceBlock
                  clip={clip}
                  channel={channel}
                  device={device()}
                  input={index() === 0 ? { type: "input" } : { type: "device", step: steps()[index() - 1]! }}
                  problems={stepProblems(document.diagnostics, document.document, clip, channel, step)}
                  style={{ "grid-column": String(deviceColumn(index())) }}
                  selected={props.selectedEffectStep === step}
                  onClick={() => props.onSelectEffect(step)}
                  onRemove={() => mixer.actions.removeDevice(channel, step)}
                  clipboardItems={() => deviceClipboardItems(props.clipboard, channel, step)}
                  onMoveLeft={index() > 0 ? () => mixer.actions.moveDevice(channel, step, index() - 1) : undefined}
                  onMoveRight={
                    index() < steps().length - 1
                      ? () => mixer.actions.moveDevice(channel, step, index() + 1)
                      : undefined
                  }
                  moveToParent={
                    isOutput()
                      ? { text: moveToParentText(steps().length - index()), action: () => moveToParent(step) }
                      : undefined
                  }
                  onBypassToggle={() => toggleBypass(device())}
                  onParamChange={(param, value, phase) => changeParam(step, param, value, phase)}
                />
                <DeviceMeterSlot
                  clip={clip}
                  channel={channel}
                  device={device()}
                  column={deviceMeterColumn(index())}
                  zoom={zoom}
                />
              </>
            )}
          </Show>
        )}
      </For>
      <Show when={found()}>
        {(here) => (
          <TypeRails
            inputType={here().inputDataType}
            outputTypes={devices().map((device) => device.outputDataType)}
            upmixedSources={sources()}
          />
        )}
      </Show>
      <StippledAddButton
        class="channel-device-rack-add"
        hint="Add device"
        style={{ "grid-column": String(addButtonColumn(steps().length)) }}
        onClick={(event) => void openAddMenu(event)}
      />
    </div>
  );
}

function DeviceMeterSlot(props: { clip: ClipId; channel: ChannelId; device: Device; column: number; zoom: PitchZoom }) {
  return (
    <div class="channel-device-rack-meter-slot" style={{ "grid-column": String(props.column) }}>
      <ChainLevelMeter
        clip={props.clip}
        channel={props.channel}
        source={{ type: "device", step: props.device.step }}
        dataType={props.device.outputDataType}
        pitchZoom={props.zoom}
      />
    </div>
  );
}
