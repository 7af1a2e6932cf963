import { fireEvent, cleanup, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DeviceView } from "../../../../src/backend/protocol/answers";
import type { Source } from "../../../../src/backend/protocol/values";
import type { MenuItemSpec } from "../../../../src/controls/popup_menu";
import {
  DeviceBlock,
  hasViewParams,
  type DeviceBlockProps,
} from "../../../../src/mixer/devices/device_block";
import {
  createModulationMapping,
  ModulationMappingContext,
  type ModulationMappingValue,
} from "../../../../src/modulation/mapping";
import { useMixer } from "../../../../src/modulation/use_mixer";
import { convertClip } from "../../../../src/stores/document/model";
import { choiceRefusalText } from "../../../../src/vocabulary/modulation_rules";
import { channel, clipState, device, pickParam, quantityParam } from "../../../support/document_builder";
import { installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { createEditAnswers, projectMutations, renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const speed: Source = { type: "input", input: "speed" };

interface Shown {
  props: DeviceBlockProps;
  mapping: ModulationMappingValue;
  root: HTMLElement;
}

// One block over the channel's only device, its callbacks recorded.
async function show(shown: DeviceView, extra: Partial<DeviceBlockProps> = {}): Promise<Shown> {
  const clips = {
    c: clipState({
      mixer: { channels: ["main"], outputs: ["main"] },
      channels: { main: channel("Main", undefined, [shown]) },
    }),
  };
  const mapping = createModulationMapping();
  let props!: DeviceBlockProps;
  const view = renderInWindow(
    fake,
    () => {
      const mixer = useMixer("c");
      const found = () => mixer.selectors.channelDevices("main")[0];
      return (
        <ModulationMappingContext.Provider value={mapping}>
          {found() &&
            (() => {
              props = {
                clip: "c",
                channel: "main",
                get device() {
                  return found()!;
                },
                input: { type: "input" },
                problems: { messages: [], severity: "warning" },
                selected: false,
                onClick: vi.fn(),
                onRemove: vi.fn(),
                onBypassToggle: vi.fn(),
                onParamChange: vi.fn(),
                ...extra,
              };
              return <DeviceBlock {...props} />;
            })()}
        </ModulationMappingContext.Provider>
      );
    },
    { clips, engine: {} },
  );
  const root = await vi.waitFor(() => {
    const found = view.container.querySelector<HTMLElement>(".device-block");
    if (!found) throw new Error("no block yet");
    return found;
  });
  return { props, mapping, root };
}

describe("device block", () => {
  it("mutes a bypassed device's power button, which toggles without reaching the block", async () => {
    const { props, root } = await show(device("g", [quantityParam("gain")], { bypassed: true }));
    const power = root.querySelector<HTMLButtonElement>(".device-block-power")!;
    expect(power.title).toBe("Turn device on");
    expect(power.getAttribute("aria-label")).toBe("Turn device on");
    expect(power.classList.contains("device-block-power--off")).toBe(true);
    fireEvent.click(power);
    expect(props.onBypassToggle).toHaveBeenCalledTimes(1);
    expect(props.onClick).not.toHaveBeenCalled();
    fireEvent.click(root);
    expect(props.onClick).toHaveBeenCalledTimes(1);
  });

  it("titles an active device's power button to turn it off", async () => {
    const { root } = await show(device("g", [quantityParam("gain")]));
    const power = root.querySelector<HTMLButtonElement>(".device-block-power")!;
    expect(power.title).toBe("Turn device off");
    expect(power.classList.contains("device-block-power--off")).toBe(false);
  });

  it.each([
    { label: "Bus Drive", name: "Gain Stage", shows: "Bus Drive" },
    { label: "", name: "Gain Stage", shows: "Gain Stage" },
    { label: null, name: "", shows: "Gain" },
  ])("names the device $shows from label $label and name $name", async ({ label, name, shows }) => {
    const { root } = await show(device("g", [quantityParam("gain")], { label, name }));
    expect(root.querySelector(".device-block-label")?.textContent).toBe(shows);
  });

  it("shows the generic view for a tremolo and no body for a device without parameters", async () => {
    const { root } = await show(device("t", [quantityParam("rate")], { kind: "tremolo", name: "Tremolo" }));
    expect(root.querySelector(".device-block-body .generic-device")).not.toBeNull();
    cleanup();
    const bare = await show(device("s", [], { kind: "to_stereo", name: "To Stereo" }));
    expect(bare.root.querySelector(".device-block-body")).toBeNull();
  });

  it.each([
    { kind: "gain", params: [quantityParam("gain")], own: true },
    { kind: "gain", params: [pickParam("gain")], own: false },
    { kind: "filter", params: [quantityParam("cutoff"), quantityParam("resonance"), pickParam("mode")], own: true },
    { kind: "filter", params: [quantityParam("cutoff"), pickParam("mode")], own: false },
    { kind: "tremolo", params: [quantityParam("rate")], own: false },
  ] as const)("gives $kind its own view only with each parameter of the right kind ($own)", ({ kind, params, own }) => {
    const clip = convertClip(
      clipState({
        mixer: { channels: ["main"], outputs: ["main"] },
        channels: { main: channel("Main", undefined, [device("d", [...params], { kind })]) },
      }),
    );
    expect(hasViewParams(clip.mixer.channels["main"]!.devices[0]!)).toBe(own);
  });

  const compressorIds = ["threshold", "compression", "knee", "attack", "release", "makeup"];
  const distortionIds = ["drive", "bias", "output", "mix"];
  const subtractiveIds = [
    ...["attack", "decay", "sustain", "release", "gain", "pulse_width", "cutoff", "resonance"],
    ...["filter_env_amount", "filter_attack", "filter_decay", "filter_sustain", "filter_release"],
  ];
  it.each([
    { kind: "gain", params: [quantityParam("gain")], control: ".fader" },
    { kind: "compressor", params: compressorIds.map((id) => quantityParam(id)), control: ".knob svg" },
    {
      kind: "filter",
      params: [pickParam("mode"), quantityParam("cutoff"), quantityParam("resonance")],
      control: ".knob svg",
    },
    {
      kind: "distortion",
      params: [pickParam("type"), ...distortionIds.map((id) => quantityParam(id))],
      control: ".knob svg",
    },
    { kind: "bitcrusher", params: ["bits", "rate", "mix"].map((id) => quantityParam(id)), control: ".knob svg" },
    { kind: "chorus", params: ["delay", "depth", "rate", "mix"].map((id) => quantityParam(id)), control: ".knob svg" },
    {
      kind: "flanger",
      params: ["delay", "depth", "rate", "feedback", "mix"].map((id) => quantityParam(id)),
      control: ".knob svg",
    },
    { kind: "delay", params: ["delay", "feedback", "mix"].map((id) => quantityParam(id)), control: ".knob svg" },
    { kind: "pan", params: [quantityParam("pan")], control: ".knob svg" },
    {
      kind: "subtractive",
      params: [pickParam("osc_kind"), pickParam("filter_mode"), ...subtractiveIds.map((id) => quantityParam(id))],
      control: ".subtractive-device-knobs-inline .knob svg",
    },
  ] as const)("shows a $kind device in its own view, its edits passed on", async ({ kind, params, control }) => {
    const { props, root } = await show(device("d", [...params], { kind }));
    expect(root.querySelector(`.device-block-body > .${kind}-device`)).not.toBeNull();
    expect(root.querySelector(".generic-device")).toBeNull();
    const target = root.querySelector(control)!;
    for (const [type, clientY] of [
      ["pointerdown", 100],
      ["pointermove", 85],
      ["pointerup", 85],
    ] as const) {
      target.dispatchEvent(new PointerEvent(type, { pointerId: 1, clientY, bubbles: true, cancelable: true }));
    }
    expect(props.onParamChange).toHaveBeenLastCalledWith(
      expect.objectContaining({ kind: "quantity" }),
      expect.any(Number),
      "commit",
    );
  });

  it("lists the clipboard entries, the moves and Remove in its context menu", async () => {
    const clipboard: MenuItemSpec[] = [{ type: "item", text: "Copy", action: () => undefined }];
    const { props, root } = await show(device("g", [quantityParam("gain")]), {
      clipboardItems: () => Promise.resolve(clipboard),
      onMoveRight: vi.fn(),
      moveToParent: { text: "Move to Stereo Channel", action: vi.fn() },
    });
    fireEvent.contextMenu(root, { clientX: 40, clientY: 60 });
    const items = await screen.findAllByRole("menuitem");
    expect(items.map((item) => item.textContent)).toEqual(["Copy", "Move Right", "Move to Stereo Channel", "Remove"]);
    fireEvent.click(items[3]!);
    expect(props.onRemove).toHaveBeenCalled();
  });

  it.each<{ extra: Partial<DeviceBlockProps>; texts: string[] }>([
    { extra: {}, texts: ["Remove"] },
    {
      extra: { clipboardItems: () => Promise.reject(new Error("no back end")), onMoveLeft: vi.fn() },
      texts: ["Move Left", "Remove"],
    },
  ])("offers $texts without the entries it wasn't given or couldn't make", async ({ extra, texts }) => {
    const { root } = await show(device("g", [quantityParam("gain")]), extra);
    fireEvent.contextMenu(root, { clientX: 40, clientY: 60 });
    const items = await screen.findAllByRole("menuitem");
    expect(items.map((item) => item.textContent)).toEqual(texts);
  });
});

describe("parameter wiring", () => {
  it("shows no mapping overlay while a bool source is being mapped", async () => {
    const { mapping, root } = await show(device("t", [quantityParam("rate")], { kind: "tremolo" }));
    mapping.startMapping("c", speed, "bool");
    await Promise.resolve();
    expect(root.querySelector(".mapping-overlay")).toBeNull();
    mapping.startMapping("c", speed, "decimal");
    await vi.waitFor(() => expect(root.querySelector(".mapping-overlay")).not.toBeNull());
  });

  it("refuses a pick under an additive mapping", async () => {
    const { mapping, root } = await show(
      device("t", [pickParam("shape"), quantityParam("rate")], { kind: "tremolo" }),
    );
    mapping.startMapping("c", speed, "decimal");
    await vi.waitFor(() => expect(root.querySelectorAll(".mapping-overlay")).toHaveLength(2));
    const pick = root.querySelector(".generic-device-pick .mapping-overlay")!;
    expect(pick.classList.contains("mapping-overlay-disabled")).toBe(true);
    expect(pick.getAttribute("title")).toBe(choiceRefusalText);
    expect(root.querySelector(".generic-device-knob .mapping-overlay-disabled")).toBeNull();
  });

  it("makes the mapped source a clicked parameter's base and ends the mapping", async () => {
    createEditAnswers(fake).accept("project.set_input_base");
    const { mapping, root } = await show(device("t", [quantityParam("rate")], { kind: "tremolo" }));
    mapping.startMapping("c", speed, "decimal", "base");
    const overlay = await vi.waitFor(() => root.querySelector(".mapping-overlay")!);
    fireEvent.click(overlay);
    expect(mapping.mappingState()).toBeUndefined();
    await vi.waitFor(() =>
      expect(projectMutations(fake, "project.set_input_base")).toEqual([
        {
          action: "set_input_base",
          clip: "c",
          target: { type: "device_param", channel: "main", step: "t", param: "rate" },
          source: speed,
        },
      ]),
    );
  });

  it("passes a picked option on as a commit", async () => {
    const { props } = await show(device("t", [pickParam("shape")], { kind: "tremolo" }));
    fireEvent.click(screen.getByRole("radio", { name: "High" }));
    expect(props.onParamChange).toHaveBeenCalledWith(expect.objectContaining({ id: "shape" }), 1, "commit");
  });
});
