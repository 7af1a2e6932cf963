// The upper half of the mixer: a strip per channel side by side, and a button that adds a channel. The
// overview scrolls both ways; the strips keep their type rows, foot and frame in sight as it does.
import { createMemo, createSignal, For, onCleanup, Show } from "solid-js";
import type { ChannelId, ChannelType, ClipId, StepId } from "../backend/protocol/values";
import { openPopupMenu, openPopupMenuFor, popupMenuPosition, type MenuItemSpec } from "../controls/popup_menu";
import { StippledAddButton } from "../controls/stippled_add_button";
import { useMixer } from "../modulation/use_mixer";
import { useDocument } from "../stores/document/document_context";
import { useProcess } from "../stores/process/process_context";
import { upmixedSources } from "../vocabulary/channel_sources";
import { channelProblems } from "../vocabulary/diagnostic_messages";
import { channelName, deviceName } from "../vocabulary/labels";
import { ChannelStrip } from "./channel_strip";
import type { DeviceClipboard } from "./devices/device_clipboard";
import { createPitchZoom } from "./meters/pitch_zoom";
import { channelTypeItems, stripMenu } from "./overview_menus";
import type { ChainDevice } from "./steps_chain_model";
import "./mixer_overview.css";

export interface MixerOverviewProps {
  clip: ClipId;
  selectedChannel: ChannelId | undefined;
  selectedEffect: { channelId: ChannelId; step: StepId } | undefined;
  onSelectChannel: (channel: ChannelId | undefined) => void;
  onSelectEffect: (channel: ChannelId, step: StepId) => void;
  clipboard: DeviceClipboard;
}

const logFailure = (what: string) => (error: unknown) => console.error(`Could not ${what}:`, error);

export function MixerOverview(props: MixerOverviewProps) {
  const document = useDocument();
  const process = useProcess();
  const mixer = useMixer(props.clip);
  const zoom = createPitchZoom();
  const [root, setRoot] = createSignal<HTMLDivElement>();

  function observeVisibleHeight(strips: HTMLDivElement): void {
    const element = root();
    if (!element) return;
    const keep = () => element.style.setProperty("--mixer-overview-visible-height", `${element.clientHeight}px`);
    keep();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(keep);
    observer.observe(element);
    observer.observe(strips);
    onCleanup(() => observer.disconnect());
  }

  const channels = createMemo(() => {
    const found = mixer.mixer();
    if (!found) return [];
    return found.channelsOrder.filter((id) => Object.hasOwn(found.channels, id));
  });

  function setInputType(channel: ChannelId, type: ChannelType): void {
    mixer.actions.setChannelDataType(channel, type).catch(logFailure("change the input type"));
  }

  const inputTypeItems = (channel: ChannelId): MenuItemSpec[] =>
    channelTypeItems((type) => setInputType(channel, type), mixer.selectors.channel(channel)?.inputDataType);

  async function openStripMenu(channel: ChannelId, event: MouseEvent): Promise<void> {
    event.preventDefault();
    const at = popupMenuPosition(event);
    let paste: MenuItemSpec | undefined;
    try {
      paste = await props.clipboard.pasteItem(channel, null);
    } catch (error) {
      console.error("Could not make the Paste entry:", error);
    }
    const remove = () => mixer.actions.removeChannel(channel);
    openPopupMenu(at.x, at.y, stripMenu(inputTypeItems(channel), paste, remove));
  }

  function openInputTypeMenu(channel: ChannelId, element: HTMLElement): void {
    const box = element.getBoundingClientRect();
    openPopupMenu(box.left, box.bottom, inputTypeItems(channel));
  }

  async function addChannel(type: ChannelType): Promise<void> {
    const clip = props.clip;
    const found = mixer.mixer();
    if (!found) return;
    const index = found.channelsOrder.length;
    const id = await document.actions.transaction("Add Channel", (builder) => {
      const made = builder.insertChannel(clip, "", index, type);
      builder.insertOutput(clip, made);
      return made;
    });
    props.onSelectChannel(id);
  }

  return (
    <div ref={setRoot} class="mixer-overview">
      <div
        ref={observeVisibleHeight}
        class="mixer-overview-strips"
        onClick={(event) => {
          if (event.target === event.currentTarget) props.onSelectChannel(undefined);
        }}
      >
        <For each={channels()}>
          {(id) => (
            <Show when={mixer.selectors.channel(id)}>
              {(channel) => (
                <ChannelStrip
                  name={channelName(channel().name, mixer.mixer()?.channelsOrder.indexOf(id) ?? 0)}
                  isOutput={mixer.mixer()?.outputs.includes(id) ?? false}
                  inputDataType={channel().inputDataType}
                  outputDataType={channel().outputDataType}
                  upmixedInputs={upmixedSources(document.channelUpmixes, props.clip, id, document.document)}
                  problems={channelProblems(document.diagnostics, document.document, props.clip, id)}
                  rms={() => process.selectors.maxRms(props.clip, id)}
                  peak={() => process.selectors.maxChannelPeak(props.clip, id)}
                  notes={() => process.selectors.channelNotes(props.clip, id)}
                  pitchZoom={zoom}
                  devices={channel().devices.map(
                    (device): ChainDevice => ({
                      step: device.step,
                      name: deviceName(device.label, device.name, device.kind),
                      outputDataType: device.outputDataType,
                    }),
                  )}
                  selectedDeviceStep={props.selectedEffect?.channelId === id ? props.selectedEffect.step : undefined}
                  selected={props.selectedChannel === id}
                  onRename={(text) => {
                    mixer.actions.renameChannel(id, text).catch(logFailure("rename the channel"));
                  }}
                  onClick={() => props.onSelectChannel(id)}
                  onContextMenu={(event) => void openStripMenu(id, event)}
                  onInputTypeClick={(element) => openInputTypeMenu(id, element)}
                  onSelectDevice={(step) => props.onSelectEffect(id, step)}
                  scroller={root()}
                />
              )}
            </Show>
          )}
        </For>
        <StippledAddButton
          class="mixer-overview-new-channel-button"
          hint="Add channel"
          onClick={(event) => openPopupMenuFor(event, channelTypeItems((type) => addChannel(type)))}
        />
      </div>
    </div>
  );
}
