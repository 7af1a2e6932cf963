import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipboardContent, DeviceView } from "../../../../src/backend/protocol/answers";
import type { Command } from "../../../../src/backend/protocol/command";
import type { ChannelId, StepId } from "../../../../src/backend/protocol/values";
import { createDeviceClipboard } from "../../../../src/mixer/devices/device_clipboard";
import { ChannelDeviceRack } from "../../../../src/mixer/rack/channel_device_rack";
import { createModulationMapping, ModulationMappingContext } from "../../../../src/modulation/mapping";
import {
  channel,
  clipState,
  device,
  mono,
  notes,
  pickParam,
  quantityParam,
  stereo,
} from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { readingItem, snapshot } from "../../../support/process_builder";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../../support/window_harness";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  describeClipboard({ type: "foreign" });
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

function describeClipboard(content: ClipboardContent): void {
  fake.onQuery("project.clipboard_content", ok({ type: "clipboard_content", content }));
}

const gain = (step: string) => device(step, [quantityParam("gain")]);
const pan = (step: string) => device(step, [quantityParam("pan")], { kind: "pan", name: "Pan" });

// "main" and "notes" are the clip's outputs; "bus" is not.
const channels = {
  main: channel("Main", stereo, [gain("g1"), gain("g2"), gain("g3")]),
  bus: channel("Bus", stereo, [gain("b1")]),
  notes: channel("Keys", notes),
  panned: { ...channel("Panned", mono, [pan("p1")]), output_data_type: stereo },
};

interface Mounted {
  container: HTMLElement;
  selectChannel: (channel: ChannelId | undefined) => void;
  selected: StepId[];
}

async function mount(shown: ChannelId | undefined, devices = channels): Promise<Mounted> {
  const clips = {
    c: clipState({
      mixer: { channels: Object.keys(devices), outputs: ["main", "notes", "panned"] },
      channels: devices,
    }),
  };
  const [current, setCurrent] = createSignal(shown);
  const selected: StepId[] = [];
  const mapping = createModulationMapping();
  const view = renderInWindow(
    fake,
    () => {
      const clipboard = createDeviceClipboard(() => "c");
      return (
        <ModulationMappingContext.Provider value={mapping}>
          <ChannelDeviceRack
            clip="c"
            channel={current()}
            selectedEffectStep={selected.at(-1)}
            onSelectEffect={(step) => selected.push(step)}
            clipboard={clipboard}
          />
        </ModulationMappingContext.Provider>
      );
    },
    { clips, engine: {} },
  );
  await vi.waitFor(() => {
    if (!view.container.querySelector(".channel-device-rack")) throw new Error("no rack yet");
  });
  return { container: view.container, selectChannel: setCurrent, selected };
}

const clipboardQueries = () =>
  fake.requestsOf("project.clipboard_content").map((sent) => (sent.request as { query: unknown }).query);
const column = (element: Element) => (element as HTMLElement).style.gridColumn;
const menuTexts = async () => (await screen.findAllByRole("menuitem")).map((item) => item.textContent);

async function blockMenu(container: HTMLElement, index: number): Promise<(string | null)[]> {
  fireEvent.contextMenu(container.querySelectorAll(".device-block")[index]!, { clientX: 30, clientY: 40 });
  return menuTexts();
}

async function openAddMenu(container: HTMLElement): Promise<void> {
  fireEvent.click(container.querySelector(".channel-device-rack-add")!);
  await screen.findAllByRole("menuitem");
}

// The submenu's entries, opened from its trigger.
async function submenuTexts(group: string): Promise<(string | null)[]> {
  fireEvent.click(screen.getByRole("menuitem", { name: group }));
  const panel = await vi.waitFor(() => {
    const found = document.querySelector(".popup-menu-submenu-panel");
    if (!found) throw new Error("no submenu yet");
    return found;
  });
  return [...panel.querySelectorAll(".popup-menu-item-text")].map((text) => text.textContent);
}

describe("channel device rack", () => {
  it("asks for a channel until one is selected, then lays the chain out on its grid", async () => {
    const { container, selectChannel } = await mount(undefined);
    expect(container.querySelector(".channel-device-rack-empty")?.textContent).toBe("Select a channel");
    expect(container.querySelector(".channel-device-rack-chain")).toBeNull();

    selectChannel("main");
    const blocks = await vi.waitFor(() => {
      const found = [...container.querySelectorAll(".device-block")];
      if (found.length !== 3) throw new Error("no blocks yet");
      return found;
    });
    expect(container.querySelector(".channel-device-rack-empty")).toBeNull();
    expect(blocks.map(column)).toEqual(["2", "4", "6"]);
    const slots = [...container.querySelectorAll(".channel-device-rack-meter-slot")];
    expect(slots.map(column)).toEqual(["1", "3", "5", "7"]);
    expect(slots.every((slot) => slot.querySelector(".chain-level-meter .level-meter-bars"))).toBe(true);
    const add = container.querySelector(".channel-device-rack-add")!;
    expect([column(add), add.textContent]).toEqual(["8", "+Add device"]);
    const stretches = [...container.querySelectorAll(".rack-type-stretch")];
    expect(stretches.map((stretch) => [stretch.className, column(stretch), stretch.textContent])).toEqual([
      ["rack-type-stretch first last", "1 / 9", "Stereo"],
    ]);
    expect(stretches[0]!.querySelector(".rack-type-arrow")).not.toBeNull();
  });

  it("builds a new chain when another channel is selected", async () => {
    const { container, selectChannel } = await mount("main");
    const chain = await vi.waitFor(() => container.querySelector(".channel-device-rack-chain")!);
    selectChannel("bus");
    await vi.waitFor(() => expect(container.querySelectorAll(".device-block")).toHaveLength(1));
    expect(container.querySelector(".channel-device-rack-chain")).not.toBe(chain);
  });

  it("splits the rail where a pan makes a mono chain stereo, with a node that names the change", async () => {
    const { container } = await mount("panned");
    const node = await vi.waitFor(() => container.querySelector<HTMLElement>(".rack-type-node")!);
    const stretches = [...container.querySelectorAll(".rack-type-stretch")];
    expect(stretches.map((stretch) => [stretch.textContent, column(stretch)])).toEqual([
      ["Mono", "1 / 4"],
      ["Stereo", "3 / 5"],
    ]);
    expect(column(node)).toBe("3");
    fireEvent.mouseEnter(node);
    await vi.waitFor(() => expect(document.querySelector(".floating-tooltip")?.textContent).toBe("Mono → Stereo"));
    fireEvent.mouseLeave(node);
    await vi.waitFor(() => expect(document.querySelector(".floating-tooltip")).toBeNull());
  });

  it("shows a notes meter without labels for a notes input and level bars after an instrument", async () => {
    const synth = device("s1", [], { kind: "subtractive", name: "Subtractive", output_data_type: mono });
    const { container } = await mount("notes", { ...channels, notes: channel("Keys", notes, [synth]) });
    const meters = await vi.waitFor(() => {
      const found = [...container.querySelectorAll(".chain-level-meter")];
      if (found.length !== 2) throw new Error("no meters yet");
      return found;
    });
    expect(meters[0]!.querySelector(".note-activity-meter")).not.toBeNull();
    expect(meters[0]!.querySelector(".note-activity-meter-label")).toBeNull();
    expect(meters[1]!.querySelector(".level-meter-bars")).not.toBeNull();
  });
});

describe("chain level meter", () => {
  it("pads a source's readings to its type's channels, and keeps a longer list whole", async () => {
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(8);
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(100);
    const { container } = await mount("bus");
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    fake.emit("audio_engine_changed", { type: "voice_started", id: 1, clip: "c", preview: false });
    fake.sendProcessSnapshot(
      fakeProjectId,
      snapshot(1, [
        readingItem(1, "c", "", { type: "channel_input", channel: "bus", values: [0.5] }),
        readingItem(1, "c", "", { type: "device_data", channel: "bus", step: "b1", values: [0.1, 0.2, 0.3] }),
      ]),
    );
    const tracks = () =>
      [...container.querySelectorAll(".chain-level-meter")].map(
        (meter) => meter.querySelectorAll(".level-meter-tracks rect").length,
      );
    await vi.waitFor(() => expect(tracks()).toEqual([2, 3]));
    const svg = container.querySelector(".chain-level-meter svg")!;
    expect(svg.querySelector(".level-meter-zero-line")).toBeNull();
    expect((svg.querySelector(".level-meter-tracks rect") as SVGRectElement).style.fill).toBe(
      "var(--level-meter-track-color-recessed)",
    );
  });
});

describe("add menu", () => {
  it("offers a notes channel only the instrument group", async () => {
    const { container } = await mount("notes");
    await openAddMenu(container);
    expect(await menuTexts()).toEqual(["Instruments"]);
    expect(await submenuTexts("Instruments")).toEqual(["Subtractive"]);
  });

  it.each(["main", "panned"])("offers no To Stereo on the %s channel, whose chain gives out stereo", async (shown) => {
    const { container } = await mount(shown);
    await openAddMenu(container);
    expect(await menuTexts()).toEqual(["Dynamics", "Modulation", "Spectrum", "Time", "Tone", "Utility"]);
    expect(await submenuTexts("Utility")).toEqual(["Gain", "Pan"]);
  });

  it("puts the clipboard's paste entry for the chain's end first, then a separator", async () => {
    describeClipboard({ type: "devices", kinds: ["compressor"], refusal: null });
    const { container } = await mount("notes");
    fireEvent.contextMenu(container.querySelector(".channel-device-rack-chain")!, { clientX: 5, clientY: 5 });
    expect(await menuTexts()).toEqual(["Paste Compressor", "Instruments"]);
    const panel = document.querySelector(".popup-menu")!;
    expect([...panel.children].map((child) => child.className)).toEqual([
      "popup-menu-search",
      "popup-menu-item",
      "popup-menu-separator",
      "popup-menu-item popup-menu-submenu-trigger",
    ]);
    const asked = clipboardQueries();
    expect(asked).toEqual([expect.objectContaining({ channel: "notes", after: null })]);
  });

  it("searches the chain's kinds, each with its group", async () => {
    const { container } = await mount("main");
    await openAddMenu(container);
    const search = screen.getByPlaceholderText("Search devices");
    fireEvent.input(search, { target: { value: "comp" } });
    const first = await vi.waitFor(() => screen.getAllByRole("menuitem")[0]!);
    expect(first.textContent).toBe("CompressorDynamics");
    fireEvent.input(search, { target: { value: "xyz" } });
    await vi.waitFor(() =>
      expect(document.querySelector(".popup-menu-empty")?.textContent).toBe("No matching devices"),
    );
  });

  it("inserts the chosen kind at the chain's end and selects the new step", async () => {
    createEditAnswers(fake).accept("project.mixer_insert_device");
    const { container, selected } = await mount("main");
    await openAddMenu(container);
    await submenuTexts("Dynamics");
    fireEvent.click(screen.getByRole("menuitem", { name: "Compressor" }));
    await vi.waitFor(() => expect(selected).toHaveLength(1));
    const [inserted] = projectMutations(fake, "project.mixer_insert_device");
    expect(inserted).toEqual({
      action: "mixer_insert_device",
      clip: "c",
      channel: "main",
      kind: "compressor",
      index: 3,
      step: selected[0],
    });
  });

  it("leaves a context menu that a block has taken to the block", async () => {
    const { container } = await mount("bus");
    await vi.waitFor(() => expect(container.querySelectorAll(".device-block")).toHaveLength(1));
    expect(await blockMenu(container, 0)).toEqual(["Cut", "Copy", "Remove"]);
    await settle();
    expect(await menuTexts()).toEqual(["Cut", "Copy", "Remove"]);
    // Only the block asked for a paste entry: after its own step, not at the chain's end.
    const asked = clipboardQueries();
    expect(asked).toEqual([expect.objectContaining({ after: "b1" })]);
  });
});

describe("block menus", () => {
  it("moves inward only, and counts the devices that go to the parent on an output channel", async () => {
    const { container } = await mount("main");
    await vi.waitFor(() => expect(container.querySelectorAll(".device-block")).toHaveLength(3));
    expect(await blockMenu(container, 0)).toEqual(["Cut", "Copy", "Move Right", "Move 3 Devices to Parent", "Remove"]);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(await blockMenu(container, 1)).toEqual([
      "Cut",
      "Copy",
      "Move Left",
      "Move Right",
      "Move 2 Devices to Parent",
      "Remove",
    ]);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(await blockMenu(container, 2)).toEqual(["Cut", "Copy", "Move Left", "Move to Parent", "Remove"]);
  });

  it("offers no move to the parent on a channel that is not an output", async () => {
    const { container } = await mount("bus");
    await vi.waitFor(() => expect(container.querySelectorAll(".device-block")).toHaveLength(1));
    expect(await blockMenu(container, 0)).toEqual(["Cut", "Copy", "Remove"]);
  });

  it("sends the moves and the removal of the device they were chosen on", async () => {
    const answers = createEditAnswers(fake);
    answers.accept("project.mixer_move_step");
    answers.accept("project.mixer_remove_step");
    const { container } = await mount("main");
    await vi.waitFor(() => expect(container.querySelectorAll(".device-block")).toHaveLength(3));
    await blockMenu(container, 1);
    fireEvent.click(screen.getByRole("menuitem", { name: "Move Left" }));
    await blockMenu(container, 1);
    fireEvent.click(screen.getByRole("menuitem", { name: "Move Right" }));
    await blockMenu(container, 2);
    fireEvent.click(screen.getByRole("menuitem", { name: "Remove" }));
    await vi.waitFor(() => expect(projectMutations(fake, "project.mixer_remove_step")).toHaveLength(1));
    expect(projectMutations(fake, "project.mixer_move_step")).toEqual([
      { action: "mixer_move_step", clip: "c", channel: "main", step: "g2", to_index: 0 },
      { action: "mixer_move_step", clip: "c", channel: "main", step: "g2", to_index: 2 },
    ]);
    expect(projectMutations(fake, "project.mixer_remove_step")[0]).toMatchObject({ channel: "main", step: "g3" });
  });

  it("shows the back end's sentence when the move to the parent is refused", async () => {
    const sentence = "The parent clip has no channel for this output";
    fake.onMutation("project.mixer_move_to_parent", refused({ message: sentence }));
    const { container } = await mount("main");
    await vi.waitFor(() => expect(container.querySelectorAll(".device-block")).toHaveLength(3));
    await blockMenu(container, 1);
    fireEvent.click(screen.getByRole("menuitem", { name: "Move 2 Devices to Parent" }));
    await vi.waitFor(() =>
      expect(fake.dialogs.map((dialog) => dialog.args)).toEqual([
        expect.objectContaining({ title: "Couldn't move to the parent", kind: "error", message: sentence }),
      ]),
    );
    expect(projectMutations(fake, "project.mixer_move_to_parent")[0]).toMatchObject({ channel: "main", step: "g2" });
  });

  it("selects a clicked block and toggles its bypass to the opposite", async () => {
    createEditAnswers(fake).accept("project.mixer_set_step_bypassed");
    const bypassed = device("b1", [quantityParam("gain")], { bypassed: true });
    const { container, selected } = await mount("bus", { ...channels, bus: channel("Bus", stereo, [bypassed]) });
    const block = await vi.waitFor(() => container.querySelector<HTMLElement>(".device-block")!);
    fireEvent.click(block);
    expect(selected).toEqual(["b1"]);
    fireEvent.click(block.querySelector(".device-block-power")!);
    await vi.waitFor(() =>
      expect(projectMutations(fake, "project.mixer_set_step_bypassed")).toEqual([
        { action: "mixer_set_step_bypassed", clip: "c", channel: "bus", step: "b1", bypassed: false },
      ]),
    );
  });
});

describe("parameter edits", () => {
  const tremolo: DeviceView = device("t1", [quantityParam("rate", 0.5), pickParam("shape")], {
    kind: "tremolo",
    name: "Tremolo",
  });
  const target = { type: "device_param", channel: "bus", step: "t1" };
  const previews = () =>
    fake
      .requestsOf("audio_engine.preview_input_value")
      .map((sent) => (sent.request as { command: Extract<Command, { scope: "audio_engine" }>["command"] }).command);

  function drag(knob: Element, ...moves: [type: string, clientY: number][]): void {
    for (const [type, clientY] of moves) {
      knob.dispatchEvent(new PointerEvent(type, { pointerId: 1, clientY, bubbles: true, cancelable: true }));
    }
  }

  async function mountTremolo(): Promise<HTMLElement> {
    createEditAnswers(fake).accept("project.set_input_value");
    fake.onCommand("audio_engine.preview_input_value", ok(null));
    const { container } = await mount("bus", { ...channels, bus: channel("Bus", stereo, [tremolo]) });
    return vi.waitFor(() => container.querySelector<HTMLElement>(".device-block")!);
  }

  it("commits a pick as an integer and a quantity as a decimal", async () => {
    const block = await mountTremolo();
    fireEvent.click(screen.getByRole("radio", { name: "High" }));
    drag(block.querySelector(".knob-svg")!, ["pointerdown", 100], ["pointermove", 90], ["pointerup", 80]);
    await vi.waitFor(() => expect(projectMutations(fake, "project.set_input_value")).toHaveLength(2));
    const [pick, quantity] = projectMutations(fake, "project.set_input_value");
    expect(pick).toEqual({
      action: "set_input_value",
      clip: "c",
      target: { ...target, param: "shape" },
      value: { type: "integer", value: 1 },
    });
    expect(quantity).toMatchObject({ target: { ...target, param: "rate" }, value: { type: "decimal" } });
    const committed = (quantity as { value: { value: number } }).value.value;
    expect(committed).toBeGreaterThan(0.5);
    const move = previews()[0];
    expect(move).toMatchObject({ clip: "c", target: { ...target, param: "rate" }, phase: { type: "move" } });
  });

  it("sends a drag's moves and its cancel only to the engine's preview", async () => {
    const block = await mountTremolo();
    drag(block.querySelector(".knob-svg")!, ["pointerdown", 100], ["pointermove", 90], ["lostpointercapture", 90]);
    await vi.waitFor(() => expect(previews()).toHaveLength(2));
    const rate = { ...target, param: "rate" };
    expect(previews()).toEqual([
      { action: "preview_input_value", clip: "c", target: rate, phase: { type: "move", value: expect.any(Number) } },
      { action: "preview_input_value", clip: "c", target: rate, phase: { type: "cancel" } },
    ]);
    expect(fake.requestsOf("project.set_input_value")).toEqual([]);
  });
});
