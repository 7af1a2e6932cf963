// What the controls' browser tests put into a page (bundled by global_setup.ts with the Solid plugin): the
// controls and small helpers to mount them, as `window.__vessikControls`. Entries are described as plain data
// so a test can pass them through `page.evaluate`; choosing an item records its text in `chosen`.
import { createEffect, For, type JSX } from "solid-js";
import { render } from "solid-js/web";
import { Fader } from "../../../src/controls/fader";
import { FloatingTooltip } from "../../../src/controls/floating_tooltip";
import { useHoverTooltip } from "../../../src/controls/hover_tooltip";
import { Knob } from "../../../src/controls/knob";
import { ListInsertLine } from "../../../src/controls/list_insert_line";
import { useListReorder } from "../../../src/controls/list_reorder";
import { ModulationTargetable } from "../../../src/controls/marks/modulation_targetable";
import { NumberInput } from "../../../src/controls/number/number_input";
import { type MenuItemSpec, openPopupMenu, PopupMenuRoot } from "../../../src/controls/popup_menu";
import { SliderStack } from "../../../src/controls/slider_stack";
import { Toggle } from "../../../src/controls/toggle";
import { BitcrusherDevice } from "../../../src/mixer/devices/bitcrusher_device";
import { ChorusDevice } from "../../../src/mixer/devices/chorus_device";
import { CompressorDevice } from "../../../src/mixer/devices/compressor_device";
import { DistortionDevice } from "../../../src/mixer/devices/distortion_device";
import { FilterDevice } from "../../../src/mixer/devices/filter_device";
import { FlangerDevice } from "../../../src/mixer/devices/flanger_device";
import { GenericDevice } from "../../../src/mixer/devices/generic_device";
import { PanDevice } from "../../../src/mixer/devices/pan_device";
import { SubtractiveDevice } from "../../../src/mixer/devices/subtractive_device";
import type { DeviceReadings } from "../../../src/mixer/devices/device_readings";
import { LevelMeter } from "../../../src/mixer/meters/level_meter";
import { fullScale } from "../../../src/mixer/meters/meter_scale_model";

export type EntryData =
  | { type: "item"; text: string; disabled?: boolean }
  | { type: "submenu"; text: string; items: EntryData[] }
  | { type: "separator" };

const chosen: string[] = [];

function menuItems(entries: EntryData[]): MenuItemSpec[] {
  return entries.map((entry): MenuItemSpec => {
    if (entry.type === "submenu") return { type: "submenu", text: entry.text, items: menuItems(entry.items) };
    if (entry.type === "separator") return entry;
    return { type: "item", text: entry.text, disabled: entry.disabled ?? false, action: () => chosen.push(entry.text) };
  });
}

function mountPopupMenuRoot(): void {
  const host = document.createElement("div");
  document.body.append(host);
  render(() => <PopupMenuRoot />, host);
}

// Opens a menu; with `searchable`, a search over its plain items by their text.
function openMenu(x: number, y: number, entries: EntryData[], searchable = false): void {
  const items = menuItems(entries);
  const search = searchable
    ? {
        placeholder: "Search",
        noResults: "Nothing found",
        results: (query: string) =>
          items.filter((item) => item.type === "item" && item.text.toLowerCase().includes(query.toLowerCase())),
      }
    : undefined;
  openPopupMenu(x, y, items, search ? { search } : {});
}

function mount(view: () => JSX.Element): void {
  const host = document.createElement("div");
  document.body.append(host);
  render(view, host);
}

// A button of id "anchor" with the given inline style and an undelayed hover tooltip.
function mountHoverTooltip(anchorStyle: string, side: boolean, text: string): void {
  mount(() => {
    const tooltip = useHoverTooltip(() => text, { side });
    return (
      <div>
        <button
          id="anchor"
          style={anchorStyle}
          ref={tooltip.setRef}
          onMouseEnter={tooltip.onMouseEnter}
          onMouseLeave={tooltip.onMouseLeave}
        >
          anchor
        </button>
        <tooltip.Tooltip />
      </div>
    );
  });
}

function mountLargeTooltip(): void {
  mount(() => (
    <div>
      <FloatingTooltip visible x={400} y={300}>
        <div style="width: 3000px; height: 3000px" />
      </FloatingTooltip>
    </div>
  ));
}

// A vertical list of three 40 px items at the top left, reordered by drag; moves and clicks not ending a drag
// are recorded.
const reorder = { moves: [] as [number, number][], clicks: [] as number[], dragging: undefined as number | undefined };

function mountReorderList(): void {
  mount(() => {
    let list: HTMLDivElement | undefined;
    const { press, dragging, line, endsDrag } = useListReorder(
      () => list,
      "y",
      (from, to) => reorder.moves.push([from, to]),
    );
    // Mirrors the dragged index where the test can read it.
    createEffect(() => (reorder.dragging = dragging()));
    return (
      <div ref={list} style="position: fixed; left: 20px; top: 20px; width: 200px">
        <For each={["Zero", "One", "Two"]}>
          {(name, index) => (
            <div
              data-list-drop-item
              style="height: 40px"
              onPointerDown={(event) => press(index(), event)}
              onClick={() => {
                if (!endsDrag()) reorder.clicks.push(index());
              }}
            >
              {name}
            </div>
          )}
        </For>
        <ListInsertLine box={line()} />
      </div>
    );
  });
}

// Value controls report their edits here as [value, phase]; commits stay in flight.
const changes: [number, string][] = [];
const mapped: string[] = [];
const record = (value: number, phase: string) => {
  changes.push([value, phase]);
  return phase === "commit" ? new Promise<void>(() => {}) : undefined;
};

// A number input labelled "Number", 120 px wide at (50, 300).
function mountNumberInput(value: number, options: { min?: number; max?: number; precision?: number; whole?: boolean }) {
  mount(() => (
    <div style="position: fixed; left: 50px; top: 300px; width: 120px; display: flex">
      <NumberInput value={{ kind: "known", value }} {...options} ariaLabel="Number" onChange={record} />
    </div>
  ));
}

// A slider labelled "Slider", 200 px wide at (50, 100).
function mountSlider(value: number, min: number, max: number, step?: number) {
  mount(() => (
    <div style="position: fixed; left: 50px; top: 100px; width: 200px">
      <SliderStack
        value={{ kind: "known", value }}
        min={min}
        max={max}
        step={step}
        ariaLabel="Slider"
        onChange={record}
      />
    </div>
  ));
}

// A 100 px knob "#knob" at (50, 100) over 0..100 in steps of 1, 100 px of drag for the whole travel; driven
// by the modulator "LFO" over 20..60 when asked.
function mountKnob(value: number, driven = false) {
  const source = { key: "modulator:lfo", name: "LFO", origin: "modulator" as const };
  mount(() => (
    <div id="knob" style="position: fixed; left: 50px; top: 100px; width: 100px; height: 100px">
      <Knob
        value={driven ? { kind: "driven", by: source, range: { min: 20, max: 60 } } : { kind: "known", value }}
        settings={{ min: 0, max: 100, step: 1 }}
        sensitivity={100}
        title="Knob"
        onChange={record}
      />
    </div>
  ));
}

// A 20 by 200 px fader "#fader" at (50, 100) on the full scale, snapping to 0 within 0.25 dB; commits fail
// when `faderCommits.fail` is set.
const faderCommits = { fail: false };
function mountFader(value: number) {
  mount(() => (
    <div id="fader" style="position: fixed; left: 50px; top: 100px; width: 20px; height: 200px">
      <Fader
        value={{ kind: "known", value }}
        range={fullScale}
        title="Gain"
        snapTo={0}
        snapThreshold={0.25}
        onChange={(changed, phase) => {
          changes.push([changed, phase]);
          if (phase === "commit" && faderCommits.fail) return Promise.reject(new Error("refused"));
          return undefined;
        }}
      />
    </div>
  ));
}

// A switch labelled "Loop" driven by the bool input "Gate".
function mountDrivenToggle() {
  mount(() => (
    <div style="position: fixed; left: 50px; top: 100px">
      <Toggle
        value={{ kind: "driven", by: { key: "input:gate", name: "Gate", origin: "input", kind: "bool_input" } }}
        ariaLabel="Loop"
        onChange={() => mapped.push("toggled")}
      />
    </div>
  ));
}

// Two 80 by 24 px targets while a mapping is pending: "#refused" with a refusal, "#allowed" mapping on click.
function mountMappingTargets(refusal: string) {
  const target = (id: string, reason: string | undefined) => (
    <ModulationTargetable
      class={id}
      terms={() => []}
      modulatedBy={{ sources: [] }}
      mapping
      mappingDisabledReason={reason}
      onMap={() => mapped.push(id)}
    >
      <div style="width: 80px; height: 24px" onClick={() => mapped.push(`${id} control`)} />
    </ModulationTargetable>
  );
  mount(() => (
    <div style="position: fixed; left: 50px; top: 100px; display: flex; gap: 20px">
      {target("refused", refusal)}
      {target("allowed", undefined)}
    </div>
  ));
}

// A level meter (bars and tick column) in a fixed box of the given size at (50, 50), with steady readings.
function mountLevelMeter(width: number, height: number, rms: number[], peak: number[]): void {
  mount(() => (
    <div id="meter" style={`position: fixed; left: 50px; top: 50px; width: ${width}px; height: ${height}px`}>
      <LevelMeter rms={rms} peak={peak} />
    </div>
  ));
}

// A generic device of `count` quantity parameters in a box `height` pixels high, wired to nothing.
function mountGenericDevice(height: number, count: number): void {
  const params = Array.from({ length: count }, (_, index) => ({
    id: `p${index}`,
    name: `Param ${index}`,
    isPrimary: false,
    modulationShape: "linear" as const,
    kind: "quantity" as const,
    value: 0.5,
    default: 0,
    min: 0,
    max: 1,
    drag: { scale: "linear" as const, interval: 0.01, rate: 250 },
    format: { type: "plain" as const },
    modulation: null,
  }));
  const wiring = {
    modulatedBy: () => ({ sources: [] }),
    modulationTerms: () => [],
    driven: () => undefined,
    reach: () => undefined,
    isMapping: () => false,
    mappingBlocked: () => undefined,
    onMap: () => undefined,
    onChange: () => undefined,
  };
  mount(() => (
    <div id="device" style={`position: fixed; left: 50px; top: 50px; height: ${height}px`}>
      <GenericDevice params={params} bypassed={false} wiring={wiring} readings={{} as DeviceReadings} />
    </div>
  ));
}

// A device view in a box of the given size at (50, 50), its parameters at the middle of 0..100 (the picks at
// their first option), wired to nothing, its output a steady mono reading.
type DeviceViewKind =
  | "compressor"
  | "filter"
  | "distortion"
  | "bitcrusher"
  | "chorus"
  | "flanger"
  | "pan"
  | "subtractive";
function mountDeviceView(kind: DeviceViewKind, width: number, height: number): void {
  const quantity = (id: string) => ({
    id,
    name: id,
    isPrimary: false,
    modulationShape: "linear" as const,
    kind: "quantity" as const,
    value: id === "cutoff" ? 1000 : 50,
    default: 0,
    min: id === "cutoff" ? 20 : 0,
    max: id === "cutoff" ? 20000 : 100,
    drag: { scale: "linear" as const, interval: 1, rate: 250 },
    format: { type: "plain" as const },
    modulation: null,
  });
  const pick = (id: string) => ({
    id,
    name: id,
    isPrimary: false,
    modulationShape: "linear" as const,
    kind: "pick" as const,
    value: 0,
    default: 0,
    labels: ["One", "Two", "Three", "Four"],
  });
  const views = {
    compressor: {
      view: CompressorDevice,
      params: ["threshold", "compression", "knee", "attack", "release", "makeup"].map(quantity),
    },
    filter: { view: FilterDevice, params: [pick("mode"), quantity("cutoff"), quantity("resonance")] },
    distortion: { view: DistortionDevice, params: [pick("type"), ...["drive", "bias", "output", "mix"].map(quantity)] },
    bitcrusher: { view: BitcrusherDevice, params: ["bits", "rate", "mix"].map(quantity) },
    chorus: { view: ChorusDevice, params: ["delay", "depth", "rate", "mix"].map(quantity) },
    flanger: { view: FlangerDevice, params: ["delay", "depth", "rate", "feedback", "mix"].map(quantity) },
    pan: { view: PanDevice, params: [quantity("pan")] },
    subtractive: {
      view: SubtractiveDevice,
      params: [
        pick("osc_kind"),
        pick("filter_mode"),
        ...["attack", "decay", "sustain", "release", "gain", "pulse_width", "cutoff", "resonance"].map(quantity),
        ...["filter_env_amount", "filter_attack", "filter_decay", "filter_sustain", "filter_release"].map(quantity),
      ],
    },
  };
  const { view: View, params } = views[kind];
  const wiring = {
    modulatedBy: () => ({ sources: [] }),
    modulationTerms: () => [],
    driven: () => undefined,
    reach: () => undefined,
    isMapping: () => false,
    mappingBlocked: () => undefined,
    onMap: () => undefined,
    onChange: () => undefined,
  };
  const readings: DeviceReadings = {
    outputData: () => [0.5],
    outputPeak: () => [0.5],
    inputPeak: () => [0.5],
    expectedChannels: () => 2,
    gainReduction: () => 6,
    sampleRate: () => 48000,
  };
  mount(() => (
    <div id="device" style={`position: fixed; left: 50px; top: 50px; width: ${width}px; height: ${height}px`}>
      <View params={params} bypassed={false} wiring={wiring} readings={readings} />
    </div>
  ));
}

const controls = {
  chosen,
  changes,
  mapped,
  mountNumberInput,
  mountKnob,
  mountFader,
  faderCommits,
  mountSlider,
  mountDrivenToggle,
  mountMappingTargets,
  mountPopupMenuRoot,
  openMenu,
  mountHoverTooltip,
  mountLargeTooltip,
  reorder,
  mountReorderList,
  mountLevelMeter,
  mountGenericDevice,
  mountDeviceView,
};

declare global {
  var __vessikControls: typeof controls;
}

globalThis.__vessikControls = controls;
