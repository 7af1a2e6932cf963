import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { clipboardCommand, onClipboardCommand } from "../../../src/app/clipboard_routing";
import type { ClipboardContent } from "../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../src/backend/protocol/project_mutation";
import { MixerView } from "../../../src/mixer/mixer_view";
import { createModulationMapping, ModulationMappingContext } from "../../../src/modulation/mapping";
import type { MixerSelection } from "../../../src/project/selection_model";
import {
  channel,
  clipState,
  clipsUpdate,
  device,
  mono,
  quantityParam,
  stereo,
} from "../../support/document_builder";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";
import { installFakeResizeObservers } from "../../support/resize_observers";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../support/window_harness";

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

// "lead" is unnamed, so it shows as "Channel 1"; "bass" is a mono channel made stereo by a pan.
const channels = {
  lead: channel(null, stereo, [gain("g1"), gain("g2")]),
  bass: { ...channel("Bass", mono, [pan("p1")]), output_data_type: stereo },
};
const clipWith = (order: string[], outputs: string[], shown: Record<string, unknown> = channels) =>
  clipState({ mixer: { channels: order, outputs }, channels: shown as typeof channels });

interface Mounted {
  container: HTMLElement;
  // Every selection the view reported, in order.
  reported: (MixerSelection | null)[];
}

async function mount(
  selection: MixerSelection | null,
  clip = clipWith(["lead", "bass"], ["lead"]),
  count = 2,
): Promise<Mounted> {
  const [current, setCurrent] = createSignal(selection);
  const reported: (MixerSelection | null)[] = [];
  const view = renderInWindow(
    fake,
    () => (
      <ModulationMappingContext.Provider value={createModulationMapping()}>
        <MixerView
          clip="c"
          selection={current()}
          onSelectionChange={(next) => {
            reported.push(next);
            setCurrent(next);
          }}
        />
      </ModulationMappingContext.Provider>
    ),
    { clips: { c: clip }, engine: {} },
  );
  await vi.waitFor(() => expect(view.container.querySelectorAll(".channel-strip")).toHaveLength(count));
  return { container: view.container, reported };
}

const strips = (container: HTMLElement) => [...container.querySelectorAll<HTMLElement>(".channel-strip")];
const menuTexts = async () => (await screen.findAllByRole("menuitem")).map((item) => item.textContent);

describe("mixer overview", () => {
  it("shows each channel's name, output mark, types and devices, and selects from the strips", async () => {
    const { container, reported } = await mount(null);
    const shown = strips(container).map((strip) => ({
      name: strip.querySelector(".channel-strip-name")!.textContent,
      output: strip.querySelector(".channel-strip-output")!.classList.contains("active"),
      input: strip.querySelector(".steps-chain-type-picker")!.getAttribute("aria-label"),
      slots: [...strip.querySelectorAll(".steps-chain-slot")].map((slot) => slot.textContent),
      out: strip.querySelector(".steps-chain-type.out")!.textContent,
    }));
    expect(shown).toEqual([
      { name: "Channel 1", output: true, input: "Input type: Stereo", slots: ["Gain", "Gain"], out: "Stereo" },
      { name: "Bass", output: false, input: "Input type: Mono", slots: ["Pan"], out: "Stereo" },
    ]);
    expect(container.querySelector(".channel-device-rack-empty")?.textContent).toBe("Select a channel");

    fireEvent.click(strips(container)[1]!);
    fireEvent.click(strips(container)[0]!.querySelectorAll(".steps-chain-slot")[1]!);
    await vi.waitFor(() => expect(strips(container)[0]!.classList.contains("selected")).toBe(true));
    expect(strips(container)[0]!.querySelectorAll(".steps-chain-slot")[1]!.classList.contains("selected")).toBe(true);
    // The rack shows the selected device's channel with the device selected.
    await vi.waitFor(() => expect(container.querySelectorAll(".device-block")).toHaveLength(2));
    expect(container.querySelectorAll(".device-block")[1]!.classList.contains("selected")).toBe(true);
    fireEvent.click(container.querySelector(".mixer-overview-strips")!);
    expect(reported).toEqual([
      { type: "channel", id: "bass" },
      { type: "effect", channelId: "lead", step: "g2" },
      null,
    ]);
  });

  it("keeps the overview's visible height as the overview or its strips change size", async () => {
    const observers = installFakeResizeObservers();
    onTestFinished(() => observers.uninstall());
    let height = 300;
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(() => height);
    const { container } = await mount(null);
    const overview = container.querySelector<HTMLElement>(".mixer-overview")!;
    const visible = () => overview.style.getPropertyValue("--mixer-overview-visible-height");
    expect(visible()).toBe("300px");
    height = 240;
    expect(observers.resize(overview, 100, 240)).toBe(true);
    expect(visible()).toBe("240px");
    // A scroll bar that comes or goes with the strips changes the visible height too.
    height = 230;
    expect(observers.resize(container.querySelector(".mixer-overview-strips")!, 500, 900)).toBe(true);
    expect(visible()).toBe("230px");
  });

  it("adds an unnamed output channel at the end in one transaction and selects it", async () => {
    createEditAnswers(fake).accept("project.transaction", (mutation) => {
      const [inserted] = (mutation as Extract<ProjectMutation, { action: "transaction" }>).mutations;
      const id = (inserted as { id: string }).id;
      const shown = { ...channels, [id]: channel("", stereo) };
      return clipsUpdate({ c: clipWith(["lead", "bass", id], ["lead", id], shown) });
    });
    const { container, reported } = await mount(null);
    fireEvent.click(container.querySelector(".mixer-overview-new-channel-button")!);
    expect(await menuTexts()).toEqual(["Mono", "Stereo", "Notes"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Stereo" }));
    await vi.waitFor(() => expect(strips(container)).toHaveLength(3));

    const sent = projectMutations(fake, "project.transaction");
    expect(sent).toHaveLength(1);
    const id = reported[0]?.type === "channel" ? reported[0].id : "";
    expect(sent[0]).toEqual({
      action: "transaction",
      description: "Add Channel",
      mutations: [
        { action: "mixer_insert_channel", clip: "c", id, name: "", index: 2, data_type: stereo },
        { action: "mixer_insert_output", clip: "c", channel: id },
      ],
    });
    expect(reported).toEqual([{ type: "channel", id }]);
    const added = strips(container)[2]!;
    expect(added.querySelector(".channel-strip-name")!.textContent).toBe("Channel 3");
    expect(added.querySelector(".channel-strip-output")!.classList.contains("active")).toBe(true);
    await vi.waitFor(() => expect(added.classList.contains("selected")).toBe(true));
  });

  it("offers the input types, the chain's paste entry and removal in a strip's menu", async () => {
    describeClipboard({ type: "devices", kinds: ["compressor"], refusal: null });
    createEditAnswers(fake).accept("project.mixer_remove_channel");
    const { container } = await mount(null);
    fireEvent.contextMenu(strips(container)[1]!, { clientX: 10, clientY: 10 });
    expect(await menuTexts()).toEqual(["Input Type", "Paste Compressor", "Remove channel"]);
    const panel = document.querySelector(".popup-menu")!;
    expect([...panel.children].map((child) => child.className)).toEqual([
      "popup-menu-item popup-menu-submenu-trigger",
      "popup-menu-separator",
      "popup-menu-item",
      "popup-menu-separator",
      "popup-menu-item",
    ]);
    expect(fake.requestsOf("project.clipboard_content").map((sent) => sent.request)).toEqual([
      expect.objectContaining({ query: expect.objectContaining({ channel: "bass", after: null }) }),
    ]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Remove channel" }));
    await vi.waitFor(() =>
      expect(projectMutations(fake, "project.mixer_remove_channel")).toEqual([
        { action: "mixer_remove_channel", clip: "c", channel: "bass" },
      ]),
    );
  });
});

describe("channel strip", () => {
  const nameInput = (strip: HTMLElement) => strip.querySelector<HTMLInputElement>(".channel-strip-name input")!;

  it("renames from the shown default name and sends nothing for an unchanged one", async () => {
    createEditAnswers(fake).accept("project.mixer_rename_channel");
    const { container } = await mount(null);
    const [lead] = strips(container);
    fireEvent.dblClick(lead!.querySelector(".channel-strip-name")!);
    expect(nameInput(lead!).value).toBe("Channel 1");
    fireEvent.blur(nameInput(lead!));
    await settle();
    expect(fake.requestsOf("project.mixer_rename_channel")).toEqual([]);
    expect(lead!.querySelector(".channel-strip-name")!.textContent).toBe("Channel 1");

    fireEvent.dblClick(lead!.querySelector(".channel-strip-name")!);
    fireEvent.input(nameInput(lead!), { target: { value: "Lead" } });
    fireEvent.keyDown(nameInput(lead!), { key: "Enter" });
    fireEvent.blur(nameInput(lead!));
    await vi.waitFor(() =>
      expect(projectMutations(fake, "project.mixer_rename_channel")).toEqual([
        { action: "mixer_rename_channel", clip: "c", channel: "lead", name: "Lead" },
      ]),
    );
  });

  it("checks the input type in its menu and sends only a different one", async () => {
    createEditAnswers(fake).accept("project.mixer_set_channel_data_type");
    const { container, reported } = await mount(null);
    const picker = strips(container)[1]!.querySelector<HTMLElement>(".steps-chain-type-picker")!;
    const openTypes = async () => {
      fireEvent.click(picker);
      return (await screen.findAllByRole("menuitemcheckbox")).map((item) => [
        item.textContent,
        item.getAttribute("aria-checked"),
      ]);
    };
    expect(await openTypes()).toEqual([
      ["Mono", "true"],
      ["Stereo", "false"],
      ["Notes", "false"],
    ]);
    fireEvent.click(screen.getByRole("menuitemcheckbox", { name: "Mono" }));
    await settle();
    expect(fake.requestsOf("project.mixer_set_channel_data_type")).toEqual([]);
    await openTypes();
    fireEvent.click(screen.getByRole("menuitemcheckbox", { name: "Notes" }));
    await vi.waitFor(() =>
      expect(projectMutations(fake, "project.mixer_set_channel_data_type")).toEqual([
        { action: "mixer_set_channel_data_type", clip: "c", channel: "bass", data_type: { type: "notes" } },
      ]),
    );
    // The type button's click is its own, not the strip's.
    expect(reported).toEqual([]);
  });
});

describe("steps chain", () => {
  it("runs a straight rail through a channel without devices", async () => {
    const { container } = await mount(null, clipWith(["empty"], [], { empty: channel("Empty", stereo) }), 1);
    const chain = container.querySelector(".steps-chain")!;
    const rows = [...chain.querySelectorAll(".steps-chain-row")].map((row) => row.className);
    expect(rows).toEqual([
      "steps-chain-row steps-chain-type in",
      "steps-chain-row steps-chain-spacer",
      "steps-chain-row steps-chain-type out",
    ]);
    expect(chain.querySelectorAll(".steps-chain-rail.cast, .steps-chain-hidden")).toHaveLength(0);
    expect(chain.querySelectorAll(".steps-chain-rail")).toHaveLength(3);
  });

  it("marks the pan of a mono channel with a cast node that names both types", async () => {
    const { container } = await mount(null);
    const rails = [...strips(container)[1]!.querySelectorAll<HTMLElement>(".steps-chain-rail")];
    expect(rails.map((rail) => rail.classList.contains("cast"))).toEqual([false, true, false, false]);
    const cast = rails[1]!;
    expect(cast.querySelector(".steps-chain-rail-node")).not.toBeNull();
    fireEvent.mouseEnter(cast);
    await vi.waitFor(() => expect(document.querySelector(".floating-tooltip")?.textContent).toBe("Mono → Stereo"));
    expect(cast.classList.contains("highlight-node")).toBe(true);
    fireEvent.mouseLeave(cast);
    fireEvent.mouseEnter(rails[0]!);
    expect(rails.map((rail) => rail.className.replace("steps-chain-rail", "").trim())).toEqual([
      "highlight-after",
      "cast highlight-before",
      "",
      "",
    ]);
    expect(strips(container)[1]!.querySelector(".steps-chain-type.in")!.classList.contains("highlighted")).toBe(true);
  });
});

describe("edit commands", () => {
  // The commands that a handler registered after the mixer's still heard, so the mixer left them alone.
  function unclaimed(): { kinds: string[] } {
    const heard = { kinds: [] as string[] };
    const stop = onClipboardCommand((kind) => {
      heard.kinds.push(kind);
      return false;
    });
    onTestFinished(stop);
    return heard;
  }

  it("leaves every command alone without a selected channel, and Copy or Cut with only a channel", async () => {
    await mount(null);
    const withoutChannel = unclaimed();
    await clipboardCommand("paste");
    await clipboardCommand("copy");
    expect(withoutChannel.kinds).toEqual(["paste", "copy"]);
    expect(fake.requestsOf("project.clipboard_content")).toEqual([]);
    cleanup();
    await mount({ type: "channel", id: "lead" });
    const withChannel = unclaimed();
    await clipboardCommand("copy");
    await clipboardCommand("cut");
    await clipboardCommand("paste");
    // Paste is the mixer's once a channel is selected.
    expect(withChannel.kinds).toEqual(["copy", "cut"]);
    expect(fake.requestsOf("project.copy_devices")).toEqual([]);
  });

  it("pastes at the chain's end when the device selected isn't the channel's, selecting the last pasted", async () => {
    describeClipboard({ type: "devices", kinds: ["gain", "gain"], refusal: null });
    createEditAnswers(fake).accept("project.mixer_paste_devices");
    fake.clipboardText = "devices";
    const { reported } = await mount({ type: "effect", channelId: "lead", step: "p1" });
    const heard = unclaimed();
    await clipboardCommand("paste");
    await vi.waitFor(() => expect(reported).toHaveLength(1));
    const [pasted] = projectMutations(fake, "project.mixer_paste_devices") as Extract<
      ProjectMutation,
      { action: "mixer_paste_devices" }
    >[];
    expect(pasted).toMatchObject({ channel: "lead", after: null, text: "devices" });
    expect(reported).toEqual([{ type: "effect", channelId: "lead", step: pasted!.steps[1] }]);
    expect(heard.kinds).toEqual([]);
  });

  it("pastes after the selected device of the channel", async () => {
    describeClipboard({ type: "devices", kinds: ["gain"], refusal: null });
    createEditAnswers(fake).accept("project.mixer_paste_devices");
    await mount({ type: "effect", channelId: "lead", step: "g1" });
    await clipboardCommand("paste");
    await vi.waitFor(() => expect(projectMutations(fake, "project.mixer_paste_devices")).toHaveLength(1));
    expect(projectMutations(fake, "project.mixer_paste_devices")[0]).toMatchObject({ channel: "lead", after: "g1" });
  });

  it("copies the selected device, and selects its channel after cutting it", async () => {
    fake.onQuery("project.copy_devices", ok({ type: "clipboard_text", text: "devices v14" }));
    createEditAnswers(fake).accept("project.transaction");
    const { reported } = await mount({ type: "effect", channelId: "lead", step: "g2" });
    const heard = unclaimed();
    await clipboardCommand("copy");
    await vi.waitFor(() => expect(fake.clipboardText).toBe("devices v14"));
    expect(projectMutations(fake, "project.transaction")).toEqual([]);
    await clipboardCommand("cut");
    await vi.waitFor(() => expect(reported).toEqual([{ type: "channel", id: "lead" }]));
    expect(projectMutations(fake, "project.transaction")).toEqual([
      {
        action: "transaction",
        description: "Cut Device",
        mutations: [{ action: "mixer_remove_step", clip: "c", channel: "lead", step: "g2" }],
      },
    ]);
    expect(heard.kinds).toEqual([]);
  });
});
