import { cleanup, fireEvent, screen, waitFor } from "@solidjs/testing-library";
import { ErrorBoundary, type JSX } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState, DeviceParamView, DeviceView } from "../../../../src/backend/protocol/answers";
import { createModulationMapping, ModulationMappingContext } from "../../../../src/modulation/mapping";
import { ChannelInspector } from "../../../../src/project/inspector/channel_inspector";
import { EffectInspector } from "../../../../src/project/inspector/effect_inspector";
import { ModulatorInspector } from "../../../../src/project/inspector/modulator_inspector";
import { channel, clipState, clipsUpdate, device, pickParam, quantityParam } from "../../../support/document_builder";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { createEditAnswers, projectMutations, renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  fake.onCommand("audio_engine.preview_input_value", ok({ sent: true }));
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

function waveform(index: number): DeviceParamView {
  const param = pickParam("osc_kind", index);
  return { ...param, name: "Waveform", kind: { type: "pick", index, default: 0, labels: ["Sine", "Saw", "Square"] } };
}

function synth(index = 0, label: string | null = "Lead"): DeviceView {
  const pulseWidth = { ...quantityParam("pulse_width"), name: "Pulse Width" };
  const params = [waveform(index), pulseWidth, quantityParam("cutoff")];
  return device("s1", params, { kind: "subtractive", name: "Synth", label });
}

function mixerClip(devices: DeviceView[], channels: Record<string, string | null> = { main: "Main" }): ClipState {
  return clipState({
    mixer: { channels: Object.keys(channels), outputs: [] },
    channels: Object.fromEntries(
      Object.entries(channels).map(([id, name]) => [id, channel(name, undefined, id === "main" ? devices : [])]),
    ),
  });
}

function renderView(clip: ClipState, view: () => JSX.Element) {
  const mapping = createModulationMapping();
  renderInWindow(
    fake,
    () => (
      <ModulationMappingContext.Provider value={mapping}>
        <ErrorBoundary fallback={(error: Error) => <p role="alert">{error.message}</p>}>{view()}</ErrorBoundary>
      </ModulationMappingContext.Provider>
    ),
    { clips: { fx: clip } },
  );
  return mapping;
}

const pointer = (name: string, clientY: number) =>
  new PointerEvent(name, { pointerId: 1, button: 0, clientY, bubbles: true, cancelable: true });

const previews = () =>
  fake
    .requestsOf("audio_engine.preview_input_value")
    .map((sent) => (sent.request as { command: { phase: unknown } }).command.phase);

describe("EffectInspector", () => {
  const openEffect = (devices = [synth()]) => {
    const mapping = renderView(mixerClip(devices), () => <EffectInspector clipId="fx" channelId="main" step="s1" />);
    return { mapping, name: screen.findByRole<HTMLInputElement>("textbox", { name: "Effect name" }) };
  };

  it("previews a drag and sends one edit on release", async () => {
    await openEffect().name;
    createEditAnswers(fake).accept("project.set_input_value");
    const cutoff = screen.getByRole("textbox", { name: "cutoff" });
    cutoff.dispatchEvent(pointer("pointerdown", 300));
    cutoff.dispatchEvent(pointer("pointermove", 290));
    cutoff.dispatchEvent(pointer("pointermove", 280));
    await settle();
    expect(fake.requestsOf("project.set_input_value")).toEqual([]);
    cutoff.dispatchEvent(pointer("pointerup", 280));
    await settle();
    expect(previews()).toEqual([
      { type: "move", value: 0.54 },
      { type: "move", value: 0.58 },
    ]);
    expect(projectMutations(fake, "project.set_input_value")).toEqual([
      {
        action: "set_input_value",
        clip: "fx",
        target: { type: "device_param", channel: "main", step: "s1", param: "cutoff" },
        value: { type: "decimal", value: 0.58 },
      },
    ]);
  });

  it("cancels the preview and sends no edit when the pointer capture is lost", async () => {
    await openEffect().name;
    const cutoff = screen.getByRole("textbox", { name: "cutoff" });
    cutoff.dispatchEvent(pointer("pointerdown", 300));
    cutoff.dispatchEvent(pointer("pointermove", 280));
    cutoff.dispatchEvent(pointer("lostpointercapture", 280));
    await settle();
    expect(previews().at(-1)).toEqual({ type: "cancel" });
    expect(fake.requestsOf("project.set_input_value")).toEqual([]);
  });

  it("shows no mapping overlay on a pick while a mapping is pending", async () => {
    const { mapping, name } = openEffect();
    await name;
    mapping.startMapping("fx", { type: "modulator", modulator: "m" }, "decimal");
    await settle();
    const wrapperOf = (label: string) => screen.getByRole("textbox", { name: label }).closest(".effect-param-input")!;
    expect(wrapperOf("cutoff").querySelector(".mapping-overlay")).not.toBeNull();
    const pick = screen.getByRole("combobox", { name: "Waveform" }).closest(".effect-param-input")!;
    expect(pick.querySelector(".mapping-overlay")).toBeNull();
  });

  it("keeps the pulse width inert until the waveform is the square, without a reload", async () => {
    await openEffect().name;
    const pulse = () => screen.getByRole("textbox", { name: "Pulse Width" });
    const inert = () => document.querySelectorAll(".effect-param-inert").length;
    expect(pulse().getAttribute("aria-disabled")).toBe("true");
    expect(inert()).toBe(2);
    createEditAnswers(fake).accept("project.set_input_value", (mutation) =>
      clipsUpdate({ fx: mixerClip([synth((mutation as { value: { value: number } }).value.value)]) }),
    );
    fireEvent.change(screen.getByRole("combobox", { name: "Waveform" }), { target: { value: "2" } });
    await waitFor(() => expect(inert()).toBe(0));
    expect(pulse().getAttribute("aria-disabled")).toBeNull();
    expect(projectMutations(fake, "project.set_input_value")).toEqual([
      {
        action: "set_input_value",
        clip: "fx",
        target: { type: "device_param", channel: "main", step: "s1", param: "osc_kind" },
        value: { type: "integer", value: 2 },
      },
    ]);
  });

  it("shows the device's name again after the label is emptied, and 'Effect' for a missing device", async () => {
    const name = await openEffect().name;
    expect(name.value).toBe("Lead");
    createEditAnswers(fake).accept("project.mixer_set_step_label", () =>
      clipsUpdate({ fx: mixerClip([synth(0, null)]) }),
    );
    name.focus();
    fireEvent.input(name, { target: { value: "" } });
    name.blur();
    await waitFor(() => expect(name.value).toBe("Synth"));
    expect(projectMutations(fake, "project.mixer_set_step_label")).toEqual([
      { action: "mixer_set_step_label", clip: "fx", channel: "main", step: "s1", label: null },
    ]);
    cleanup();
    const missing = await openEffect([]).name;
    expect(missing.value).toBe("Effect");
    expect(screen.queryByText("Parameters")).toBeNull();
  });
});

describe("ChannelInspector", () => {
  it.each([
    ["its name", "main", "Main"],
    ["its position without a name", "second", "Channel 2"],
    ["position 1 when it is missing", "gone", "Channel 1"],
  ])("shows %s", async (_, id, text) => {
    renderView(mixerClip([], { main: "Main", second: null }), () => <ChannelInspector clipId="fx" channelId={id} />);
    expect((await screen.findByRole<HTMLInputElement>("textbox", { name: "Channel name" })).value).toBe(text);
  });

  it("renames the channel", async () => {
    renderView(mixerClip([]), () => <ChannelInspector clipId="fx" channelId="main" />);
    const name = await screen.findByRole<HTMLInputElement>("textbox", { name: "Channel name" });
    createEditAnswers(fake).accept("project.mixer_rename_channel");
    name.focus();
    fireEvent.input(name, { target: { value: "Bus" } });
    name.blur();
    await waitFor(() =>
      expect(projectMutations(fake, "project.mixer_rename_channel")).toEqual([
        { action: "mixer_rename_channel", clip: "fx", channel: "main", name: "Bus" },
      ]),
    );
  });
});

describe("ModulatorInspector", () => {
  const frequencyParam = { id: "frequency", kind: "decimal", number: { min: 0.01, max: 20, drag: null } };
  const bipolarParam = { id: "bipolar", kind: "bool", number: null };

  function patchClip(modulators: Record<string, { name?: string | null; content: unknown; params: unknown[] }>) {
    return clipState({
      patch: { modulators: Object.keys(modulators) },
      modulators: Object.fromEntries(
        Object.entries(modulators).map(([id, { name = null, ...rest }]) => [id, { name, ...rest }]),
      ),
    });
  }

  const lfo = (frequency = 2) => ({
    content: { type: "lfo", bipolar: false, frequency },
    params: [bipolarParam, frequencyParam],
  });

  it("names an unnamed LFO by its place among LFOs and sets its parameters", async () => {
    const clip = patchClip({
      l1: lfo(),
      r1: { content: { type: "random", bipolar: true }, params: [bipolarParam] },
      l2: lfo(),
    });
    renderView(clip, () => <ModulatorInspector clipId="fx" modulatorId="l2" />);
    const name = await screen.findByRole<HTMLInputElement>("textbox", { name: "Modulator name" });
    expect(name.value).toBe("LFO 2");
    const frequency = screen.getByRole<HTMLInputElement>("textbox", { name: "Frequency" });
    expect(frequency.value).toBe("2 Hz");
    createEditAnswers(fake).accept("project.set_input_value");
    fireEvent.click(screen.getByRole("checkbox", { name: "Bipolar" }));
    frequency.focus();
    fireEvent.input(frequency, { target: { value: "50" } });
    frequency.blur();
    await waitFor(() => expect(projectMutations(fake, "project.set_input_value")).toHaveLength(2));
    const target = (param: string) => ({ type: "modulator_param", modulator: "l2", param });
    expect(projectMutations(fake, "project.set_input_value")).toEqual([
      { action: "set_input_value", clip: "fx", target: target("bipolar"), value: { type: "bool", value: true } },
      { action: "set_input_value", clip: "fx", target: target("frequency"), value: { type: "decimal", value: 20 } },
    ]);
  });

  it("previews a dragged frequency and cancels it when the capture is lost", async () => {
    renderView(patchClip({ l1: lfo() }), () => <ModulatorInspector clipId="fx" modulatorId="l1" />);
    const frequency = await screen.findByRole("textbox", { name: "Frequency" });
    frequency.dispatchEvent(pointer("pointerdown", 300));
    frequency.dispatchEvent(pointer("pointermove", 280));
    frequency.dispatchEvent(pointer("lostpointercapture", 280));
    await settle();
    const phases = previews();
    expect(phases[0]).toMatchObject({ type: "move" });
    expect(phases.at(-1)).toEqual({ type: "cancel" });
    expect(fake.requestsOf("project.set_input_value")).toEqual([]);
  });

  it("offers only Bipolar for a random modulator, nothing for other kinds, and is empty when missing", async () => {
    renderView(
      patchClip({
        r1: { name: "Wobble", content: { type: "random", bipolar: true }, params: [bipolarParam] },
        c1: { content: { type: "bool_input" }, params: [] },
      }),
      () => (
        <>
          <ModulatorInspector clipId="fx" modulatorId="r1" />
          <ModulatorInspector clipId="fx" modulatorId="c1" />
          <ModulatorInspector clipId="fx" modulatorId="gone" />
        </>
      ),
    );
    await screen.findAllByRole("textbox", { name: "Modulator name" });
    const names = screen.getAllByRole<HTMLInputElement>("textbox", { name: "Modulator name" });
    expect(names.map((box) => box.value)).toEqual(["Wobble", "Bool Input 1"]);
    expect(screen.getByRole<HTMLInputElement>("checkbox", { name: "Bipolar" }).checked).toBe(true);
    expect(screen.queryByText("Frequency")).toBeNull();
    expect(document.querySelectorAll(".modulator-params")).toHaveLength(1);
  });

  it("fails as an internal error for an LFO without a number frequency", async () => {
    renderView(patchClip({ l1: { ...lfo(), params: [bipolarParam] } }), () => (
      <ModulatorInspector clipId="fx" modulatorId="l1" />
    ));
    expect((await screen.findByRole("alert")).textContent).toBe("An LFO declares no number frequency param");
  });
});
