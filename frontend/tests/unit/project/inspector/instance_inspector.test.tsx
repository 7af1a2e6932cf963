import { cleanup, fireEvent, screen, waitFor } from "@solidjs/testing-library";
import { ErrorBoundary } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState, TempoRange } from "../../../../src/backend/protocol/answers";
import { createModulationMapping, ModulationMappingContext } from "../../../../src/modulation/mapping";
import { InstanceInspector } from "../../../../src/project/inspector/instance_inspector";
import { installContexts, uninstallContexts } from "../../../../src/stores/document/context_registry";
import { tempoContext } from "../../../support/clip_harness";
import { channel, clipState, containerState } from "../../../support/document_builder";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
  type SentRequest,
} from "../../../support/fake_backend";
import { createEditAnswers, projectMutations, renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  installContexts([tempoContext]);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  uninstallContexts();
  vi.restoreAllMocks();
});

const notReadTitle = "The clip this plays doesn't read Tempo, so what's set here goes unheard";
const inheritTitle = "Play at the Tempo this clip hands down again";
const unresolvedTitle = "This clip's BPM binding doesn't resolve, so it hands down no tempo to start from";
const setTitle = "Play at a tempo of its own";
const settle = () => new Promise((resolve) => setTimeout(resolve, 10));
const tempoTarget = { type: "instance_context", instance: "i1", context: "tempo" } as const;
const bpmBase = { type: "input", input: "bpm" } as const;
const lfo = { type: "modulator", modulator: "m1" } as const;

interface World {
  reads?: boolean;
  own?: number;
  modulations?: unknown[];
  outputs?: unknown[];
  played?: Partial<Parameters<typeof clipState>[0]>;
}

// A sequence "seq" whose one stage i1 plays "kick".
function world(parts: World = {}): Record<string, ClipState> {
  const parent = containerState("sequence", [["i1", "kick"]]);
  parent.clip.connections = { modulations: parts.modulations ?? [], outputs: parts.outputs ?? [] };
  parent.instances["i1"] = {
    clip: "kick",
    input_values: {},
    context_values: parts.own === undefined ? [] : [["tempo", { type: "decimal", value: parts.own }]],
  };
  parent.mixer = { channels: ["p1", "p2"], outputs: [] };
  parent.channels = { p1: channel("Bus"), p2: channel(null) };
  const played = clipState({ clip: { name: "Kick", description: "A short thump" }, ...parts.played });
  fake.onQuery(
    "project.clip_contexts",
    ok({ type: "clip_contexts", contexts: [{ clip: "kick", needs: parts.reads ? ["tempo"] : [], provides: [] }] }),
  );
  return { seq: parent, kick: played };
}

function open(clips: Record<string, ClipState>) {
  const mapping = createModulationMapping();
  renderInWindow(
    fake,
    () => (
      <ModulationMappingContext.Provider value={mapping}>
        <ErrorBoundary fallback={(error: Error) => <p role="alert">{error.message}</p>}>
          <InstanceInspector clipId="seq" instanceId="i1" />
        </ErrorBoundary>
      </ModulationMappingContext.Provider>
    ),
    { clips },
  );
  return screen.findByText("Clip");
}

const handing = (tempo: TempoRange | null) => fake.onQuery("project.handed_tempo", ok({ type: "handed_tempo", tempo }));
const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });
const tempoLabel = () => screen.queryByText("Tempo", { selector: ".instance-inspector-row-label-text" });

describe("InstanceInspector clip row", () => {
  it("names the played clip with its description, or reads Unknown", async () => {
    handing(null);
    await open(world());
    const name = screen.getByText("Kick");
    const description = document.getElementById(name.getAttribute("aria-describedby")!);
    expect(description?.textContent).toBe("A short thump");
    expect(description?.hidden).toBe(true);
    cleanup();
    const clips = world();
    delete clips["kick"];
    await open(clips);
    expect(screen.getByText("Unknown").getAttribute("aria-describedby")).toBeNull();
  });
});

describe("InstanceInspector tempo", () => {
  it.each([
    ["reads nor sets a tempo", {}, false],
    ["reads the tempo", { reads: true }, true],
    ["has its own tempo", { own: 90 }, true],
    ["has a base", { modulations: [{ target: tempoTarget, sources: [], base: bpmBase }] }, true],
    [
      "is modulated",
      { modulations: [{ target: tempoTarget, sources: [{ source: lfo, mapping: { type: "number", depth: 1 } }], base: null }] },
      true,
    ],
  ] as const)("shows the Contexts rows for an instance that %s: %s", async (_, parts, shown) => {
    handing({ min_bpm: 100, max_bpm: 140 });
    await open(world(parts as World));
    await settle();
    expect(screen.queryByText("Contexts") !== null).toBe(shown);
    expect(tempoLabel() !== null).toBe(shown);
    if (shown) {
      const reads = "reads" in parts;
      expect(tempoLabel()!.closest("p")!.getAttribute("title")).toBe(reads ? null : notReadTitle);
    }
  });

  it("shows the inherited tempo as the context's chip until the instance sets its own", async () => {
    handing({ min_bpm: 100, max_bpm: 140 });
    await open(world({ reads: true }));
    await waitFor(() => expect(button("Set").disabled).toBe(false));
    const inherited = document.querySelector(".instance-inspector-tempo-inherited")!;
    expect(inherited.getAttribute("title")).toBe("Plays at the Tempo this clip hands down");
    expect(inherited.textContent).toBe("Tempo");
    expect(screen.queryByRole("textbox", { name: "Tempo" })).toBeNull();
    expect(button("Set").title).toBe(setTitle);
  });

  it.each([
    ["answers none", ok({ type: "handed_tempo", tempo: null })],
    ["answers a range with an unbounded end", ok({ type: "handed_tempo", tempo: { min_bpm: null, max_bpm: 140 } })],
    ["refuses because the clip was just removed", refused({ type: "unknown_clip", message: "no clip seq" })],
  ])("leaves Set disabled with the binding's title when the parent %s", async (_, reply) => {
    fake.onQuery("project.handed_tempo", reply);
    await open(world({ reads: true }));
    await waitFor(() => expect(button("Set").title).toBe(unresolvedTitle));
    expect(button("Set").disabled).toBe(true);
    fireEvent.click(button("Set"));
    await settle();
    expect(fake.requestsOf("project.set_input_value")).toEqual([]);
  });

  it("keeps Set disabled before the first answer and after a failed query", async () => {
    fake.onQuery("project.handed_tempo", refused({ message: "the engine is busy" }));
    await open(world({ reads: true }));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith(
      "Could not ask for the tempo the clip hands down:",
      expect.anything(),
    ));
    expect(button("Set").disabled).toBe(true);
    expect(button("Set").title).toBe(setTitle);
  });

  it("stores the middle of the handed range on Set", async () => {
    handing({ min_bpm: 100, max_bpm: 140 });
    await open(world({ reads: true }));
    createEditAnswers(fake).accept("project.set_input_value");
    await waitFor(() => expect(button("Set").disabled).toBe(false));
    fireEvent.click(button("Set"));
    await settle();
    expect(projectMutations(fake, "project.set_input_value")).toEqual([
      { action: "set_input_value", clip: "seq", target: tempoTarget, value: { type: "decimal", value: 120 } },
    ]);
  });

  it("uses only the answer of the latest request", async () => {
    const asked: SentRequest[] = [];
    fake.onQuery("project.handed_tempo", (_request, sent) => {
      asked.push(sent);
      return held;
    });
    await open(world({ reads: true }));
    await waitFor(() => expect(asked).toHaveLength(1));
    fake.emit("clip_timings_changed", { project: fakeProjectId, timings: { clips: {}, timings: {}, tempi: {} } });
    await waitFor(() => expect(asked).toHaveLength(2));
    asked[1]!.reply(ok({ type: "handed_tempo", tempo: { min_bpm: 100, max_bpm: 140 } }));
    await waitFor(() => expect(button("Set").disabled).toBe(false));
    asked[0]!.reply(ok({ type: "handed_tempo", tempo: null }));
    await settle();
    expect(button("Set").disabled).toBe(false);
    expect(button("Set").title).toBe(setTitle);
  });

  it("asks again when the project's tempo changes, keeping the last answer meanwhile", async () => {
    const asked: SentRequest[] = [];
    fake.onQuery("project.handed_tempo", (_request, sent) => {
      asked.push(sent);
      return asked.length === 1 ? ok({ type: "handed_tempo", tempo: { min_bpm: 100, max_bpm: 140 } }) : held;
    });
    await open(world({ reads: true }));
    await waitFor(() => expect(button("Set").disabled).toBe(false));
    fake.emit("document_changed", {
      project: fakeProjectId,
      revision: 6,
      update: {
        clips: {},
        properties: {
          name: "Song",
          authors: [],
          description: "",
          sample_rate: 48000,
          context_values: [{ context: "tempo", value: { type: "decimal", value: 90 } }],
        },
      },
    });
    await waitFor(() => expect(asked).toHaveLength(2));
    expect((asked[1]!.request as { query: unknown }).query).toEqual({ action: "handed_tempo", clip: "seq" });
    expect(button("Set").disabled).toBe(false);
  });

  it("shows and commits an instance's own tempo", async () => {
    handing({ min_bpm: 100, max_bpm: 140 });
    await open(world({ own: 96 }));
    createEditAnswers(fake).accept("project.set_input_value");
    const field = screen.getByRole<HTMLInputElement>("textbox", { name: "Tempo" });
    expect(field.value).toBe("96 bpm");
    expect(button("Inherit").title).toBe(inheritTitle);
    field.focus();
    fireEvent.input(field, { target: { value: "101.5" } });
    field.blur();
    await settle();
    expect(projectMutations(fake, "project.set_input_value")).toEqual([
      { action: "set_input_value", clip: "seq", target: tempoTarget, value: { type: "decimal", value: 101.5 } },
    ]);
  });

  it.each([
    ["its own tempo", { own: 96 }, [{ action: "clear_instance_context", clip: "seq", instance: "i1", context: "tempo" }]],
    [
      "its own tempo and a base",
      { own: 96, modulations: [{ target: tempoTarget, sources: [], base: bpmBase }] },
      [
        { action: "clear_instance_context", clip: "seq", instance: "i1", context: "tempo" },
        { action: "clear_input_base", clip: "seq", target: tempoTarget },
      ],
    ],
  ] as const)("Inherit clears %s in one transaction", async (_, parts, mutations) => {
    handing({ min_bpm: 100, max_bpm: 140 });
    await open(world(parts as World));
    createEditAnswers(fake).accept("project.transaction");
    fireEvent.click(button("Inherit"));
    await settle();
    expect(projectMutations(fake, "project.transaction")).toEqual([
      { action: "transaction", description: "Inherit Tempo", mutations },
    ]);
  });

  it("stops with the context's fault when the project's tempo is not a decimal", async () => {
    handing(null);
    const clips = world();
    renderInWindow(
      fake,
      () => (
        <ModulationMappingContext.Provider value={createModulationMapping()}>
          <ErrorBoundary fallback={(error: Error) => <p role="alert">{error.message}</p>}>
            <InstanceInspector clipId="seq" instanceId="i1" />
          </ErrorBoundary>
        </ModulationMappingContext.Provider>
      ),
      { clips, properties: { context_values: [{ context: "tempo", value: { type: "integer", value: 120 } }] } },
    );
    expect((await screen.findByRole("alert")).textContent).toBe("Tempo is a decimal, not a integer");
  });
});

describe("InstanceParameters", () => {
  const declared = (inputs: Record<string, Record<string, unknown>>, stored: Record<string, unknown> = {}) => {
    const clips = world({
      played: {
        clip: {
          name: "Kick",
          inputs_order: Object.keys(inputs),
          inputs: Object.fromEntries(Object.entries(inputs).map(([id, input]) => [id, { name: id, ...input }])),
        },
        inputs: Object.fromEntries(
          Object.keys(inputs).map((id) => [id, { name: id, description: id === "Drive" ? "How hard" : "", content: null }]),
        ),
      },
    });
    clips["seq"]!.instances["i1"]!.input_values = stored;
    return clips;
  };
  const bool = (value: boolean) => ({ type: "bool", value });
  const integer = (value: number) => ({ type: "integer", value });
  const decimal = (value: number) => ({ type: "decimal", value });

  it("shows a control for each declaration by its default value and range", async () => {
    handing(null);
    await open(
      declared({
        Mute: { default_value: bool(false) },
        Steps: { default_value: integer(4), min: 1, max: 16 },
        Count: { default_value: integer(2) },
        Drive: { default_value: decimal(0.5), min: 0, max: 1 },
        Flat: { default_value: decimal(0), min: 0, max: 0 },
        Low: { default_value: decimal(0), max: 1 },
      }),
    );
    await screen.findByText("Parameters");
    const shown = (name: string) => ({
      toggle: screen.queryByRole("checkbox", { name: `Instance parameter ${name}` }) !== null,
      slider: screen.queryByRole("slider", { name: `Instance parameter slider ${name}` }) !== null,
      field: screen.queryByRole("textbox", { name: `Instance parameter ${name}` }) !== null,
    });
    expect(Object.fromEntries(["Mute", "Steps", "Count", "Drive", "Flat", "Low"].map((name) => [name, shown(name)]))).toEqual({
      Mute: { toggle: true, slider: false, field: false },
      Steps: { toggle: false, slider: true, field: true },
      Count: { toggle: false, slider: false, field: true },
      Drive: { toggle: false, slider: true, field: true },
      Flat: { toggle: false, slider: false, field: true },
      Low: { toggle: false, slider: false, field: true },
    });
    const drive = screen.getByRole("textbox", { name: "Instance parameter Drive" });
    const describedBy = (drive.getAttribute("aria-describedby") ?? "").split(" ");
    expect(describedBy.map((id) => document.getElementById(id)?.textContent)).toContain("How hard");
  });

  it("shows stored values, a mismatched one as unknown on the slider", async () => {
    handing(null);
    await open(
      declared(
        { Mute: { default_value: bool(false) }, Steps: { default_value: integer(4), min: 1, max: 16 } },
        { Mute: bool(true), Steps: decimal(2.5) },
      ),
    );
    await screen.findByText("Parameters");
    expect(screen.getByRole<HTMLInputElement>("checkbox", { name: "Instance parameter Mute" }).checked).toBe(true);
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Instance parameter Steps" }).value).toBe("2.5");
    const slider = screen.getByRole("slider", { name: "Instance parameter slider Steps" });
    expect(slider.classList.contains("unknown")).toBe(true);
  });

  it.each([
    ["a whole input as a rounded integer", { Steps: { default_value: integer(4) } }, "Steps", "6.6", integer(7)],
    ["a decimal input as a decimal", { Drive: { default_value: decimal(0.5) } }, "Drive", "0.25", decimal(0.25)],
  ])("commits %s", async (_, inputs, name, text, value) => {
    handing(null);
    await open(declared(inputs));
    createEditAnswers(fake).accept("project.set_input_value");
    const field = await screen.findByRole("textbox", { name: `Instance parameter ${name}` });
    field.focus();
    fireEvent.input(field, { target: { value: text } });
    field.blur();
    await settle();
    expect(projectMutations(fake, "project.set_input_value")).toEqual([
      { action: "set_input_value", clip: "seq", target: { type: "instance_input", instance: "i1", input: name }, value },
    ]);
  });

  it("sends a switch's new state", async () => {
    handing(null);
    await open(declared({ Mute: { default_value: bool(false) } }));
    createEditAnswers(fake).accept("project.set_input_value");
    fireEvent.click(await screen.findByRole("checkbox", { name: "Instance parameter Mute" }));
    await settle();
    expect(projectMutations(fake, "project.set_input_value")).toEqual([
      { action: "set_input_value", clip: "seq", target: { type: "instance_input", instance: "i1", input: "Mute" }, value: bool(true) },
    ]);
  });

  it("shows the base in the label's mark of a switch only", async () => {
    handing(null);
    const clips = declared({ Mute: { default_value: bool(false) }, Drive: { default_value: decimal(0.5) } });
    const target = (input: string) => ({ type: "instance_input", instance: "i1", input });
    clips["seq"]!.clip.connections = {
      outputs: [],
      modulations: [
        { target: target("Mute"), sources: [], base: bpmBase },
        { target: target("Drive"), sources: [], base: bpmBase },
      ],
    };
    await open(clips);
    await screen.findByText("Parameters");
    const mark = (name: string) =>
      screen.getByText(name, { selector: ".instance-inspector-row-label-text" }).closest("p")!.querySelector(".modulation-mark");
    expect(mark("Mute")).not.toBeNull();
    expect(mark("Drive")).toBeNull();
  });

  it("connects a pending source to a parameter and ends the mapping", async () => {
    handing(null);
    const clips = declared({ Drive: { default_value: decimal(0.5) } });
    clips["seq"]!.patch = { modulators: ["m1"] };
    clips["seq"]!.modulators = { m1: { name: null, content: { type: "lfo" } } };
    const mapping = createModulationMapping();
    renderInWindow(
      fake,
      () => (
        <ModulationMappingContext.Provider value={mapping}>
          <InstanceInspector clipId="seq" instanceId="i1" />
        </ModulationMappingContext.Provider>
      ),
      { clips },
    );
    const field = await screen.findByRole("textbox", { name: "Instance parameter Drive" });
    createEditAnswers(fake).accept("project.connect_source");
    mapping.startMapping("seq", lfo, "decimal");
    await settle();
    fireEvent.click(field.closest(".instance-inspector-row-input")!.querySelector(".mapping-overlay")!);
    await waitFor(() => expect(mapping.mappingState()).toBeUndefined());
    expect(projectMutations(fake, "project.connect_source")).toEqual([
      {
        action: "connect_source",
        clip: "seq",
        source: lfo,
        target: { type: "instance_input", instance: "i1", input: "Drive" },
        mapping: { type: "number", depth: 0 },
      },
    ]);
  });
});

describe("InstanceInspector outputs", () => {
  const from = (output: string) => ({ type: "instance_output", instance: "i1", output });
  // kick's channels k1 (its output), k2 (no longer one); "gone" is no channel of kick.
  const outputsWorld = (outputs: unknown[]) =>
    world({
      outputs,
      played: {
        mixer: { channels: ["k1", "k2"], outputs: ["k1"] },
        channels: { k1: channel("Snap"), k2: channel(null) },
      },
    });
  const rows = () =>
    [...document.querySelectorAll(".select-grid select")].map((select) => ({
      label: select.previousElementSibling!.textContent,
      value: (select as HTMLSelectElement).value,
      options: [...(select as HTMLSelectElement).options].map((option) => option.text),
    }));

  it("lists the played clip's outputs, then connections that are not outputs", async () => {
    handing(null);
    await open(
      outputsWorld([
        { source: from("k1"), channel: "p1" },
        { source: from("k2"), channel: "p2" },
        { source: from("gone"), channel: "p1" },
        { source: { type: "instance_output", instance: "other", output: "x" }, channel: "p1" },
      ]),
    );
    await screen.findByText("Outputs");
    expect(rows()).toEqual([
      { label: "Snap", value: "p1", options: ["Bus", "Channel 2", "No channel"] },
      { label: "Channel 2 (not an output)", value: "p2", options: ["Channel 2", "No channel"] },
      { label: "Missing output", value: "p1", options: ["Bus", "No channel"] },
    ]);
  });

  it.each([
    ["moves an output to another channel", [{ source: from("k1"), channel: "p1" }], 0, "p2",
      [["transaction", [["disconnect_channel", "k1", "p1"], ["connect_channel", "k1", "p2"]]]]],
    ["connects an unmapped output", [], 0, "p2", [["connect_channel", "k1", "p2"]]],
    ["disconnects a mapped output", [{ source: from("k1"), channel: "p1" }], 0, "<no-channel>",
      [["disconnect_channel", "k1", "p1"]]],
    ["disconnects a missing output", [{ source: from("gone"), channel: "p1" }], 1, "<no-channel>",
      [["disconnect_channel", "gone", "p1"]]],
  ] as const)("%s", async (_, outputs, row, chosen, expected) => {
    handing(null);
    await open(outputsWorld([...outputs]));
    await screen.findByText("Outputs");
    const answers = createEditAnswers(fake);
    for (const kind of ["transaction", "connect_channel", "disconnect_channel"]) answers.accept(`project.${kind}`);
    fireEvent.change(document.querySelectorAll(".select-grid select")[row]!, { target: { value: chosen } });
    await settle();
    const step = (mutation: Record<string, unknown>): unknown => {
      if (mutation["action"] === "transaction") {
        expect(mutation["description"]).toBe("Set Output Channel");
        return ["transaction", (mutation["mutations"] as Record<string, unknown>[]).map(step)];
      }
      expect(mutation["clip"] ?? "seq").toBe("seq");
      return [mutation["action"], (mutation["source"] as { output: string }).output, mutation["channel"]];
    };
    const sent = fake.requests
      .filter((request) => request.command === "mutate")
      .map((request) => step((request.request as { mutation: Record<string, unknown> }).mutation));
    expect(sent).toEqual(expected);
  });
});
