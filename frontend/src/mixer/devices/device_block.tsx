// The frame of one device in a channel's rack: a narrow header with its bypass button, its name written
// upwards and its problem marker, over the view of its kind. Every parameter of the view is wired to the
// clip's modulation and to the rack's edits here, so the views themselves only draw and report changes.
import { Show, type Component, type JSX } from "solid-js";
import { Dynamic } from "solid-js/web";
import type { ChannelId, ClipId, DeviceKind } from "../../backend/protocol/values";
import { DiagnosticMarker } from "../../controls/diagnostic_marker";
import type { EditPhase } from "../../controls/number/drag_scale";
import { openPopupMenu, type MenuItemSpec } from "../../controls/popup_menu";
import { useDocument } from "../../stores/document/document_context";
import type { Device, DeviceParam } from "../../stores/document/model";
import { useProcess } from "../../stores/process/process_context";
import type { Problems } from "../../vocabulary/diagnostic_messages";
import { deviceName } from "../../vocabulary/labels";
import { DEVICE_PARAM_IDS } from "../device_params";
import { createDeviceReadings, type DeviceInput } from "./device_readings";
import { BitcrusherDevice } from "./bitcrusher_device";
import { ChorusDevice } from "./chorus_device";
import { CompressorDevice } from "./compressor_device";
import { DelayDevice } from "./delay_device";
import { DistortionDevice } from "./distortion_device";
import { FilterDevice } from "./filter_device";
import { FlangerDevice } from "./flanger_device";
import { GainDevice } from "./gain_device";
import { GenericDevice } from "./generic_device";
import { PanDevice } from "./pan_device";
import { SubtractiveDevice } from "./subtractive_device";
import { createParamWiring, type DeviceViewProps } from "./param_wiring";
import "./device_block.css";

export interface DeviceBlockProps {
  clip: ClipId;
  channel: ChannelId;
  device: Device;
  input: DeviceInput;
  problems: Problems;
  style?: JSX.CSSProperties | undefined;
  selected: boolean;
  onClick?: (() => void) | undefined;
  onRemove: () => void;
  clipboardItems?: (() => Promise<MenuItemSpec[]>) | undefined;
  onMoveLeft?: (() => void) | undefined;
  onMoveRight?: (() => void) | undefined;
  moveToParent?: { text: string; action: () => void } | undefined;
  onBypassToggle: () => void;
  onParamChange: (param: DeviceParam, value: number, phase: EditPhase) => unknown;
}

type ParamKind = DeviceParam["kind"];

const quantities = (...ids: string[]) => Object.fromEntries(ids.map((id) => [id, "quantity" as const]));

// The parameters each kind's own view needs, and of which kind.
export const VIEW_PARAMS: Partial<Record<DeviceKind, Record<string, ParamKind>>> = {
  gain: quantities(DEVICE_PARAM_IDS.gain.gain),
  pan: quantities(DEVICE_PARAM_IDS.pan.pan),
  filter: { ...quantities("cutoff", "resonance"), mode: "pick" },
  compressor: quantities(...Object.values(DEVICE_PARAM_IDS.compressor)),
  distortion: { ...quantities("drive", "bias", "output", "mix"), type: "pick" },
  bitcrusher: quantities(...Object.values(DEVICE_PARAM_IDS.bitcrusher)),
  delay: quantities(...Object.values(DEVICE_PARAM_IDS.delay)),
  chorus: quantities(...Object.values(DEVICE_PARAM_IDS.chorus)),
  flanger: quantities(...Object.values(DEVICE_PARAM_IDS.flanger)),
  subtractive: {
    ...quantities(
      ...Object.values(DEVICE_PARAM_IDS.subtractive).filter((id) => id !== "osc_kind" && id !== "filter_mode"),
    ),
    osc_kind: "pick",
    filter_mode: "pick",
  },
};

// The views of the kinds that have their own; any other kind shows the generic view.
export const DEVICE_VIEWS: Partial<Record<DeviceKind, Component<DeviceViewProps>>> = {
  gain: GainDevice,
  compressor: CompressorDevice,
  filter: FilterDevice,
  distortion: DistortionDevice,
  bitcrusher: BitcrusherDevice,
  chorus: ChorusDevice,
  flanger: FlangerDevice,
  delay: DelayDevice,
  pan: PanDevice,
  subtractive: SubtractiveDevice,
};

// Whether the device carries every parameter its kind's view needs, each of the right kind.
export function hasViewParams(device: Device): boolean {
  const needed = VIEW_PARAMS[device.kind];
  if (!needed) return false;
  return Object.entries(needed).every(([id, kind]) =>
    device.params.some((param) => param.id === id && param.kind === kind),
  );
}

export function deviceView(device: Device): Component<DeviceViewProps> {
  const own = DEVICE_VIEWS[device.kind];
  return own && hasViewParams(device) ? own : GenericDevice;
}

function PowerIcon() {
  return (
    <svg class="device-block-power-icon" viewBox="0 0 12 12" aria-hidden="true">
      <path d="M3.4 3.2a4 4 0 1 0 5.2 0" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" />
      <path d="M6 1.2v4.4" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" />
    </svg>
  );
}

export function DeviceBlock(props: DeviceBlockProps) {
  const wiring = createParamWiring({
    clip: () => props.clip,
    channel: () => props.channel,
    step: () => props.device.step,
    onParamChange: (param, value, phase) => props.onParamChange(param, value, phase),
  });
  const document = useDocument();
  const readings = createDeviceReadings({
    selectors: useProcess().selectors,
    clip: () => props.clip,
    channel: () => props.channel,
    device: () => props.device,
    input: () => props.input,
    sampleRate: () => document.document.sampleRate,
  });
  const powerTitle = () => (props.device.bypassed ? "Turn device on" : "Turn device off");

  const onContextMenu = async (event: MouseEvent) => {
    event.preventDefault();
    const { clientX, clientY } = event;
    const items: MenuItemSpec[] = [];
    if (props.clipboardItems) {
      // The menu still opens, without the clipboard's entries, when they can't be made.
      try {
        items.push(...(await props.clipboardItems()), { type: "separator" });
      } catch (error) {
        console.error("Could not make the clipboard entries:", error);
      }
    }
    if (props.onMoveLeft) items.push({ type: "item", text: "Move Left", action: props.onMoveLeft });
    if (props.onMoveRight) items.push({ type: "item", text: "Move Right", action: props.onMoveRight });
    if (props.moveToParent) items.push({ type: "item", ...props.moveToParent });
    items.push({ type: "item", text: "Remove", action: () => props.onRemove() });
    openPopupMenu(clientX, clientY, items);
  };

  return (
    <div
      class="device-block"
      classList={{ selected: props.selected }}
      style={props.style}
      onClick={() => props.onClick?.()}
      onContextMenu={(event) => void onContextMenu(event)}
    >
      <header class="device-block-header">
        <button
          type="button"
          class="device-block-power"
          classList={{ "device-block-power--off": props.device.bypassed }}
          title={powerTitle()}
          aria-label={powerTitle()}
          onClick={(event) => {
            event.stopPropagation();
            props.onBypassToggle();
          }}
        >
          <PowerIcon />
        </button>
        <span class="device-block-label">
          {deviceName(props.device.label, props.device.name, props.device.kind)}
        </span>
        <span class="device-block-status">
          <DiagnosticMarker problems={props.problems.messages} severity={props.problems.severity} size={12} />
        </span>
      </header>
      <Show when={props.device.params.length > 0}>
        <div class="device-block-body">
          <Dynamic
            component={deviceView(props.device)}
            params={props.device.params}
            bypassed={props.device.bypassed}
            wiring={wiring}
            readings={readings}
          />
        </div>
      </Show>
    </div>
  );
}
