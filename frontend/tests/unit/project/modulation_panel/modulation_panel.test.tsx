import { cleanup, fireEvent, screen, waitFor, within } from "@solidjs/testing-library";
import { createSignal, ErrorBoundary, type JSX } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ClipId, InputPath, Source } from "../../../../src/backend/protocol/values";
import {
  createModulationMapping,
  ModulationMappingContext,
  type ModulationMappingValue,
} from "../../../../src/modulation/mapping";
import { modulationEntry } from "../../../../src/modulation/clip_model";
import { ModSourceGroup, ModSourceView } from "../../../../src/project/modulation_panel/mod_source_view";
import { ModTargetView } from "../../../../src/project/modulation_panel/mod_target_view";
import { ModulationPanel } from "../../../../src/project/modulation_panel/modulation_panel";
import { baseControl, targetModel } from "../../../../src/project/modulation_panel/modulation_model";
import { TargetBreadcrumbs } from "../../../../src/project/modulation_panel/target_breadcrumbs";
import type { InspectorSelection, RevealedTarget } from "../../../../src/project/selection_model";
import { installContexts, uninstallContexts } from "../../../../src/stores/document/context_registry";
import { convertDocument } from "../../../../src/stores/document/model";
import { sourceKey } from "../../../../src/vocabulary/sources";
import { tempoContext } from "../../../support/clip_harness";
import { channel, clipState, device, documentView, pickParam } from "../../../support/document_builder";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { overrideProperty, restoreProperties } from "../../../support/property_overrides";
import { createEditAnswers, projectMutations, renderInWindow } from "../../../support/window_harness";

const level: InputPath = { type: "core_input", input: "level" };
const count: InputPath = { type: "core_input", input: "count" };
const mute: InputPath = { type: "core_input", input: "mute" };
const free: InputPath = { type: "core_input", input: "free" };
const cutoff: InputPath = { type: "device_param", channel: "main", step: "g1", param: "cutoff" };
const mode: InputPath = { type: "device_param", channel: "main", step: "g1", param: "mode" };
const storedTempo: InputPath = { type: "instance_context", instance: "inst1", context: "tempo" };
const handedTempo: InputPath = { type: "instance_context", instance: "inst2", context: "tempo" };
const bipolar: InputPath = { type: "modulator_param", modulator: "rnd", param: "bipolar" };

const speed: Source = { type: "input", input: "speed" };
const gate: Source = { type: "input", input: "gate" };
const lfo: Source = { type: "modulator", modulator: "lfo1" };
const wobble: Source = { type: "modulator", modulator: "rnd" };
const tempo: Source = { type: "context", context: "tempo" };

function coreInput(name: string, type: "bool" | "integer" | "decimal", extra: Record<string, unknown> = {}) {
  const value = type === "bool" ? false : 0;
  return { name, default_value: { type, value }, min: null, max: null, modulation: null, drag: null, ...extra };
}

const number = (depth: number) => ({ type: "number", depth });
const modulation = (target: InputPath, base: Source | null, sources: { source: Source; mapping: unknown }[]) => ({
  target,
  base,
  sources,
});

// Speed modulates Level (a factor depth) and Cutoff and is the base of Count; Gate switches Mute and the
// random modulator's bipolar flag.
function mainClip(modulations = defaultModulations()): ClipState {
  return clipState({
    clip: {
      name: "Main",
      inputs_order: ["speed", "gate"],
      core_inputs: {
        level: coreInput("Level", "decimal", {
          min: 0,
          max: 10,
          modulation: { min: -2, max: 2, default: 0.5, format: { type: "factor" }, drag: null },
        }),
        count: coreInput("Count", "integer", { min: 0, max: 16 }),
        mute: coreInput("Mute", "bool"),
        free: coreInput("Free", "decimal", {
          modulation: { min: -1, max: 1, default: 0.25, format: { type: "plain" } },
        }),
      },
      core_input_values: { level: { type: "decimal", value: 4 }, count: { type: "integer", value: 3 } },
      instances: ["inst1", "inst2"],
      connections: { modulations, outputs: [] },
    },
    instances: {
      inst1: { clip: "child", input_values: {}, context_values: [["tempo", { type: "decimal", value: 90 }]] },
      inst2: { clip: "child", input_values: {}, context_values: [] },
    },
    inputs: {
      speed: { name: "Speed", content: { type: "decimal_input", bipolar: false, default_value: 0, min: 0, max: 1 } },
      gate: { name: "Gate", content: { type: "bool_input", default_value: false } },
    },
    patch: { modulators: ["lfo1", "rnd"] },
    modulators: {
      lfo1: { name: null, content: { type: "lfo", bipolar: false }, params: [] },
      rnd: { name: "Wobble", content: { type: "random", bipolar: true }, params: [{ id: "bipolar", kind: "bool" }] },
    },
    mixer: { channels: ["main"], outputs: ["main"] },
    channels: {
      main: channel("Main", undefined, [
        device("g1", [
          {
            id: "cutoff",
            name: "Cutoff",
            is_primary: true,
            modulation_shape: "linear",
            kind: {
              type: "quantity",
              value: 100,
              default: 1000,
              min: 20,
              max: 20000,
              drag: { scale: "linear", interval: 1, rate: 1 },
              format: { type: "unit", label: "Hz" },
              modulation: { min: -4, max: 4, default: 1, format: { type: "semitones" }, drag: null },
            },
          },
          { ...pickParam("mode", 1), name: "Mode" },
        ]),
      ]),
    },
  });
}

function defaultModulations() {
  return [
    modulation(level, null, [
      { source: lfo, mapping: number(0.5) },
      { source: speed, mapping: number(1) },
    ]),
    modulation(count, speed, []),
    modulation(cutoff, null, [{ source: speed, mapping: number(0.25) }]),
    modulation(mute, null, [{ source: gate, mapping: { type: "bool" } }]),
  ];
}

const clips = (main = mainClip()) => ({ main, empty: clipState({ clip: { name: "Empty" } }), child: clipState() });

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  installContexts([tempoContext]);
  fake.onCommand("audio_engine.preview_input_value", ok({ sent: true }));
  fake.onCommand("audio_engine.preview_modulation_depth", ok({ sent: true }));
  overrideProperty(Element.prototype, "scrollIntoView", { value: vi.fn(), writable: true });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  uninstallContexts();
  vi.restoreAllMocks();
  restoreProperties();
});

const classesOf = (element: Element | null | undefined) => [...(element?.classList ?? [])];
const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

function renderView(view: () => JSX.Element, main = mainClip()): ModulationMappingValue {
  const mapping = createModulationMapping();
  renderInWindow(
    fake,
    () => (
      <ModulationMappingContext.Provider value={mapping}>
        <ErrorBoundary fallback={(error: Error) => <p role="alert">{error.message}</p>}>{view()}</ErrorBoundary>
      </ModulationMappingContext.Provider>
    ),
    { clips: clips(main) },
  );
  return mapping;
}

const groupNamed = (name: string) =>
  screen.getAllByText(name, { selector: ".mod-source-name" })[0]!.closest<HTMLElement>(".mod-source-group")!;
const rowsOf = (group: HTMLElement) => [...group.querySelectorAll<HTMLElement>(".mod-source-dest")];
const rowText = (row: HTMLElement) =>
  [row.querySelector(".mod-source-op")!.textContent, row.querySelector(".target-breadcrumbs")!.getAttribute("title")];
const pointer = (name: string, clientY: number) =>
  new PointerEvent(name, { pointerId: 1, button: 0, clientY, bubbles: true, cancelable: true });

describe("ModSourceView", () => {
  const openSources = async (clipId: ClipId = "main", main?: ClipState) => {
    const onSelect = vi.fn();
    const mapping = renderView(() => <ModSourceView clipId={clipId} onSelectSource={onSelect} />, main);
    await screen.findByText("Contexts");
    await screen.findAllByText("Tempo");
    return { mapping, onSelect };
  };

  it("shows the empty texts and adds a modulator at the patch's end", async () => {
    await openSources("empty");
    createEditAnswers(fake).accept("project.insert_modulator");
    expect(classesOf(screen.getByText("No inputs yet. Add them in the clip inspector."))).toContain("empty-state");
    expect(classesOf(screen.getByText("No modulators yet."))).toEqual(expect.arrayContaining(["empty-state"]));
    fireEvent.click(screen.getByRole("button", { name: "+ Add Modulator" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: /LFO/ }));
    await settle();
    expect(projectMutations(fake, "project.insert_modulator")).toMatchObject([{ kind: "lfo", index: 0 }]);
  });

  it("offers a base only to sources that aren't modulators, and removes a modulator from its menu", async () => {
    await openSources();
    createEditAnswers(fake).accept("project.remove_modulator");
    const actionsOf = (name: string) =>
      [...groupNamed(name).querySelectorAll(".mod-source-head-action")].map((action) => action.getAttribute("title"));
    expect(actionsOf("Speed")).toEqual(["Set base", "Add target"]);
    expect(actionsOf("Tempo")).toEqual(["Set base", "Add target"]);
    expect(actionsOf("Wobble")).toEqual(["Add target"]);
    expect(within(groupNamed("Wobble")).queryByRole("button", { name: "= Set base" })).toBeNull();

    fireEvent.contextMenu(groupNamed("Wobble").querySelector(".mod-source-header")!, { clientX: 5, clientY: 5 });
    fireEvent.click(await screen.findByRole("menuitem", { name: "Remove modulator" }));
    await settle();
    expect(projectMutations(fake, "project.remove_modulator")).toMatchObject([{ modulator: "rnd" }]);
  });

  it("lists what a source modulates before what it is the base of, with the sign of each", async () => {
    await openSources();
    expect(rowsOf(groupNamed("Speed")).map(rowText)).toEqual([
      ["×", "Level"],
      ["+", "Main → Gain → Cutoff"],
      ["=", "Count"],
    ]);
    const [lfoLevel] = rowsOf(groupNamed("LFO 1"));
    expect(rowText(lfoLevel!)[0]).toBe("×");
    expect(classesOf(lfoLevel!.querySelector(".mod-source-op"))).toEqual(expect.arrayContaining(["multiply"]));
    const [gateMute] = rowsOf(groupNamed("Gate"));
    expect(classesOf(gateMute!.querySelector(".mod-source-op"))).toEqual(expect.arrayContaining(["logic"]));
    expect(gateMute!.querySelector(".mod-source-op")?.textContent).toContain("and");
    expect(gateMute!.querySelector("input")).toBeNull();
    const base = rowsOf(groupNamed("Speed"))[2]!;
    expect(classesOf(base)).toEqual(expect.arrayContaining(["base"]));
    expect(within(base).getByRole("button", { name: "Clear base" })).not.toBeNull();
  });

  it("edits a factor depth to four places and a plain one to two, previewing drags", async () => {
    const main = mainClip([
      modulation(level, null, [{ source: lfo, mapping: number(0.5) }]),
      modulation(free, null, [{ source: lfo, mapping: number(0.5) }]),
    ]);
    await openSources("main", main);
    createEditAnswers(fake).accept("project.set_modulation_mapping");
    const [factor, plain] = rowsOf(groupNamed("LFO 1")).map((row) => within(row).getByRole("textbox"));
    expect((factor as HTMLInputElement).value).toBe("×1.41");
    expect((plain as HTMLInputElement).value).toBe("+0.5");
    for (const input of [factor!, plain!]) {
      fireEvent.focus(input);
      fireEvent.input(input, { target: { value: input === factor ? "×3" : "0.123" } });
      fireEvent.blur(input);
    }
    await settle();
    const depths = projectMutations(fake, "project.set_modulation_mapping").map(
      (sent) => (sent as { mapping: { depth: number } }).mapping.depth,
    );
    expect(depths).toEqual([1.585, 0.12]);

    plain!.dispatchEvent(pointer("pointerdown", 300));
    plain!.dispatchEvent(pointer("pointermove", 280));
    plain!.dispatchEvent(pointer("lostpointercapture", 280));
    await settle();
    const phases = fake
      .requestsOf("audio_engine.preview_modulation_depth")
      .map((sent) => (sent.request as { command: { phase: { type: string } } }).command.phase.type);
    expect(phases).toEqual(["move", "cancel"]);
  });

  it("unmaps a target and clears a base from the row's button or menu", async () => {
    await openSources();
    const answers = createEditAnswers(fake);
    answers.accept("project.disconnect_source");
    answers.accept("project.clear_input_base");
    const [levelRow, , countRow] = rowsOf(groupNamed("Speed"));
    fireEvent.click(within(levelRow!).getByRole("button", { name: "Unmap target" }));
    fireEvent.contextMenu(countRow!, { clientX: 4, clientY: 4 });
    fireEvent.click(await screen.findByRole("menuitem", { name: "Clear base" }));
    await settle();
    expect(projectMutations(fake, "project.disconnect_source")).toMatchObject([{ source: speed, target: level }]);
    expect(projectMutations(fake, "project.clear_input_base")).toMatchObject([{ target: count }]);
  });

  it("starts mappings of the source's value type and shows the pending one", async () => {
    const { mapping } = await openSources();
    fireEvent.click(within(groupNamed("Speed")).getByTitle("Set base"));
    expect(mapping.mappingState()).toEqual({ clipId: "main", source: speed, sourceKind: "decimal", kind: "base" });
    await settle();
    const header = groupNamed("Speed").querySelector(".mod-source-header")!;
    expect(classesOf(header)).toEqual(expect.arrayContaining(["active"]));
    expect(header.getAttribute("title")).toBe("Mapping active — click a target parameter");
    expect(classesOf(within(groupNamed("Speed")).getByTitle("Set base"))).toEqual(expect.arrayContaining(["pressed"]));
    expect(groupNamed("Speed").querySelector(".mod-source-mapping-hint")?.textContent).toContain(
      "Click a parameter to set its base. Esc to cancel.",
    );

    fireEvent.click(within(groupNamed("Gate")).getByTitle("Add target"));
    expect(mapping.mappingState()).toMatchObject({ source: gate, sourceKind: "bool", kind: "additive" });
    fireEvent.click(within(groupNamed("Tempo")).getByRole("button", { name: "= Set base" }));
    expect(mapping.mappingState()).toMatchObject({ source: tempo, sourceKind: "decimal", kind: "base" });

    // Wobble drives nothing: its pending mapping shows in the add-target button.
    fireEvent.click(within(groupNamed("Wobble")).getByRole("button", { name: "+ Add target" }));
    await settle();
    const pending = groupNamed("Wobble").querySelector(".mod-source-add-target-btn")!;
    expect(classesOf(pending)).toEqual(expect.arrayContaining(["active"]));
    expect(pending?.textContent).toContain("Click a parameter. Esc to cancel.");
    expect(groupNamed("Wobble").querySelector(".mod-source-map-actions")).toBeNull();
  });

  it("starts no mapping for a source whose content is gone", async () => {
    const mapping = renderView(() => (
      <ModSourceGroup
        clipId="main"
        source={{ type: "input", input: "gone" }}
        selected={false}
        nameOf={() => []}
        onSelect={() => {}}
      />
    ));
    fireEvent.click(await screen.findByRole("button", { name: "+ Add target" }));
    fireEvent.click(screen.getByTitle("Set base"));
    expect(mapping.mappingState()).toBeUndefined();
  });
});

describe("TargetBreadcrumbs", () => {
  it("leaves out a part repeating the one before it and marks the last", async () => {
    renderView(() => (
      <TargetBreadcrumbs
        parts={[
          { label: "Lane 1", role: "channel" },
          { label: "Lane 1", role: "device" },
          { label: "Gain", role: "parameter" },
        ]}
      />
    ));
    await screen.findByText("Gain");
    const chips = [...document.querySelectorAll(".target-breadcrumb")];
    expect(chips.map((chip) => chip.textContent)).toEqual(["Lane 1", "Gain"]);
    expect(chips.map((chip) => chip.classList.contains("terminal"))).toEqual([false, true]);
    expect(chips[1]!.getAttribute("data-role")).toBe("parameter");
    expect(document.querySelectorAll(".target-breadcrumb-separator")).toHaveLength(1);
  });
});

describe("target model", () => {
  const model = convertDocument(
    documentView({
      clips: clips(
        mainClip([
          modulation(cutoff, null, [{ source: lfo, mapping: number(1) }]),
          modulation(mode, null, []),
          modulation(count, null, []),
          modulation(level, speed, []),
          modulation(storedTempo, null, []),
          modulation(handedTempo, null, []),
          modulation(mute, null, [{ source: gate, mapping: { type: "bool" } }]),
          modulation(bipolar, null, []),
        ]),
      ),
    }),
  );
  const main = model.clips["main"]!;
  const keysOf = (sources: Source[]) =>
    sources.map((source) => sourceKey(source).split(":")[1]);

  const all = ["tempo", "speed", "lfo1", "rnd"];
  const bases = ["tempo", "speed"];
  it.each([
    [
      "device quantity",
      cutoff,
      { type: "number", value: 100, min: 20, max: 20000, whole: false },
      ["tempo", "speed", "rnd"],
      bases,
    ],
    ["device pick", mode, { type: "number", value: 1, min: 0, max: 1, whole: true }, all, bases],
    ["core integer", count, { type: "number", value: 3, min: 0, max: 16, whole: true }, all, bases],
    ["core with a base", level, { type: "number", value: 4 }, all, ["tempo"]],
    ["stored context", storedTempo, { type: "number", value: 90, min: 20, max: 999 }, all, bases],
    ["handed context", handedTempo, { type: "inherited", context: "tempo" }, all, bases],
    ["core bool", mute, { type: "bool", value: false }, [], ["gate"]],
    ["modulator flag", bipolar, undefined, ["gate"], ["gate"]],
  ] as const)("%s", (_, target, control, addable, candidates) => {
    const found = targetModel(main, modulationEntry(main, target)!, model);
    if (control === undefined) expect(found.control).toBeUndefined();
    else expect(found.control).toMatchObject(control);
    expect(keysOf(found.addable)).toEqual(addable);
    // A modulator parameter has no base row, so its candidates are never offered.
    if (control !== undefined) expect(keysOf(found.candidates)).toEqual(candidates);
  });

  it("has no base control for a device parameter that is gone", () => {
    const gone: InputPath = { ...cutoff, param: "resonance" };
    expect(baseControl(main, gone, model)).toBeUndefined();
  });
});

describe("ModTargetView", () => {
  const openTargets = async (main: ClipState, revealed?: () => RevealedTarget | null, onRevealed = () => {}) => {
    const onSelect = vi.fn();
    renderView(
      () => <ModTargetView clipId="main" onSelectSource={onSelect} revealed={revealed?.()} onRevealed={onRevealed} />,
      main,
    );
    await waitFor(() => expect(document.querySelector(".mod-target-view")).not.toBeNull());
    await settle();
    return { onSelect };
  };
  const groupOf = (title: string) =>
    document.querySelector(`.target-breadcrumbs[title="${title}"]`)!.closest<HTMLElement>(".mod-target-group")!;

  it("says when there is nothing mapped", async () => {
    await openTargets(mainClip([]));
    expect(classesOf(screen.getByText("No modulation mappings yet."))).toEqual(expect.arrayContaining(["empty-state"]));
  });

  it("shows a base source's chip with Clear base, or the stored value, and each source's sign and depth", async () => {
    const { onSelect } = await openTargets(
      mainClip([
        modulation(level, speed, [{ source: lfo, mapping: number(0.5) }]),
        modulation(count, null, [{ source: lfo, mapping: number(1) }]),
      ]),
    );
    const levelGroup = groupOf("Level");
    const base = levelGroup.querySelector(".mod-target-term.base")!;
    expect(within(base as HTMLElement).queryByRole("textbox", { name: "Base value" })).toBeNull();
    fireEvent.click(within(base as HTMLElement).getByTitle("Base source"));
    expect(onSelect).toHaveBeenCalledWith(speed);
    expect(within(base as HTMLElement).getByRole("button", { name: "Clear base" })).not.toBeNull();
    const [, lfoRow] = levelGroup.querySelectorAll(".mod-target-term");
    expect(lfoRow!.querySelector(".mod-target-op")?.textContent).toContain("×");
    const depth = within(lfoRow as HTMLElement).getByRole<HTMLInputElement>("textbox", { name: "Modulation depth" });
    expect(depth.value).toBe("×1.41");

    const countGroup = groupOf("Count");
    expect((within(countGroup).getByRole("textbox", { name: "Base value" }) as HTMLInputElement).value).toBe("3");
    expect(countGroup.querySelectorAll(".mod-target-op")[1]?.textContent).toContain("+");
  });

  it("names the context an instance plays at when it stores none", async () => {
    await openTargets(mainClip([modulation(handedTempo, null, []), modulation(storedTempo, null, [])]));
    const [handed, stored] = [...document.querySelectorAll<HTMLElement>(".mod-target-term.base")];
    const who = within(handed!).getByTitle("Set base from an input");
    expect(who.querySelector(".source-chip")?.textContent).toContain("Tempo");
    expect(within(handed!).queryByRole("textbox")).toBeNull();
    expect(within(stored!).getByTitle("Set base from an input")?.textContent).toContain("Base");
    expect((within(stored!).getByRole("textbox", { name: "Base value" }) as HTMLInputElement).value).toBe("90");
  });

  it("offers a boolean target only boolean sources and connects one as a switch", async () => {
    await openTargets(mainClip([modulation(mute, null, [])]));
    createEditAnswers(fake).accept("project.connect_source");
    fireEvent.click(screen.getByRole("button", { name: "+ Add source" }));
    const items = await screen.findAllByRole("menuitem");
    expect(items.map((item) => item.textContent)).toEqual(["Gate"]);
    fireEvent.click(items[0]!);
    await settle();
    expect(projectMutations(fake, "project.connect_source")).toMatchObject([
      { source: gate, target: mute, mapping: { type: "bool" } },
    ]);
  });

  it("connects a number source at the target's starting depth", async () => {
    await openTargets(mainClip([modulation(free, null, [])]));
    createEditAnswers(fake).accept("project.connect_source");
    fireEvent.click(screen.getByRole("button", { name: "+ Add source" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: /LFO 1/ }));
    await settle();
    expect(projectMutations(fake, "project.connect_source")).toMatchObject([
      { source: lfo, target: free, mapping: { type: "number", depth: 0.25 } },
    ]);
  });

  it("disables Add source when every compatible source drives the target", async () => {
    await openTargets(mainClip([modulation(mute, null, [{ source: gate, mapping: { type: "bool" } }])]));
    const add = screen.getByRole("button", { name: "+ Add source" });
    expect((add as HTMLButtonElement).disabled).toBe(true);
    expect(add.getAttribute("title")).toBe("No sources left that can drive this target");
  });

  it("sets and clears the base from the base row's menu", async () => {
    await openTargets(mainClip([modulation(level, speed, [])]));
    const answers = createEditAnswers(fake);
    answers.accept("project.set_input_base");
    answers.accept("project.clear_input_base");
    const row = document.querySelector<HTMLElement>(".mod-target-term.base")!;
    fireEvent.contextMenu(row, { clientX: 3, clientY: 3 });
    fireEvent.click(await screen.findByRole("menuitem", { name: "Change base" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: /Tempo/ }));
    await settle();
    expect(projectMutations(fake, "project.set_input_base")).toMatchObject([{ target: level, source: tempo }]);
    fireEvent.contextMenu(row, { clientX: 3, clientY: 3 });
    fireEvent.click(await screen.findByRole("menuitem", { name: "Clear base" }));
    await settle();
    expect(projectMutations(fake, "project.clear_input_base")).toMatchObject([{ target: level }]);
  });

  it("sends a core input's dragged base value only on release, and previews a device parameter's", async () => {
    await openTargets(mainClip([modulation(count, null, []), modulation(cutoff, null, [])]));
    createEditAnswers(fake).accept("project.set_input_value");
    const drag = async (input: HTMLElement) => {
      input.dispatchEvent(pointer("pointerdown", 300));
      input.dispatchEvent(pointer("pointermove", 250));
      await settle();
    };
    const countValue = within(groupOf("Count")).getByRole("textbox", { name: "Base value" });
    await drag(countValue);
    expect(fake.requestsOf("audio_engine.preview_input_value")).toEqual([]);
    expect(fake.requestsOf("project.set_input_value")).toEqual([]);
    countValue.dispatchEvent(pointer("pointerup", 250));
    await settle();
    expect(projectMutations(fake, "project.set_input_value")).toMatchObject([
      { target: count, value: { type: "integer" } },
    ]);

    const cutoffValue = within(groupOf("Main → Gain → Cutoff")).getByRole("textbox", { name: "Base value" });
    await drag(cutoffValue);
    expect(fake.requestsOf("audio_engine.preview_input_value").length).toBeGreaterThan(0);
    expect(projectMutations(fake, "project.set_input_value")).toHaveLength(1);
    cutoffValue.dispatchEvent(pointer("pointerup", 250));
    await settle();
    expect(projectMutations(fake, "project.set_input_value")[1]).toMatchObject({
      target: cutoff,
      value: { type: "decimal" },
    });
  });

  it("flashes the revealed target for each request and reports it revealed", async () => {
    // The request's target has its fields in another order than the document's.
    const request = { target: { input: "count", type: "core_input" } as InputPath };
    const [revealed, setRevealed] = createSignal<RevealedTarget | null>(request);
    const onRevealed = vi.fn(() => setRevealed(null));
    await openTargets(mainClip([modulation(level, null, []), modulation(count, null, [])]), revealed, onRevealed);
    const group = groupOf("Count");
    expect(classesOf(group)).toEqual(expect.arrayContaining(["revealed"]));
    expect(classesOf(groupOf("Level"))).not.toContain("revealed");
    expect(group.scrollIntoView).toHaveBeenCalledWith({ block: "nearest" });
    expect(onRevealed).toHaveBeenCalledTimes(1);
    // A child's animation leaves the flash; the group's own end removes it.
    group.querySelector(".mod-target-marker")!.dispatchEvent(new Event("animationend", { bubbles: true }));
    expect(classesOf(group)).toEqual(expect.arrayContaining(["revealed"]));
    group.dispatchEvent(new Event("animationend", { bubbles: true }));
    expect(classesOf(group)).not.toContain("revealed");
    setRevealed({ target: count });
    await settle();
    expect(classesOf(group)).toEqual(expect.arrayContaining(["revealed"]));
    expect(onRevealed).toHaveBeenCalledTimes(2);
  });
});

describe("ModulationPanel", () => {
  function openPanel(initial: { clipId: ClipId | null; selection?: InspectorSelection | null }) {
    const [clipId, setClipId] = createSignal<ClipId | null>(initial.clipId);
    const [revealed, setRevealed] = createSignal<RevealedTarget | null>(null);
    const [selection, setSelection] = createSignal<InspectorSelection | null>(initial.selection ?? null);
    const onDeselect = vi.fn();
    const onSelect = vi.fn();
    renderView(() => (
      <ModulationPanel
        clipId={clipId()}
        revealed={revealed()}
        selection={selection()}
        onSelectSource={onSelect}
        onDeselectSource={onDeselect}
      />
    ));
    return { setClipId, setRevealed, setSelection, onDeselect, onSelect };
  }
  const tab = (name: string) => screen.getByRole("tab", { name });

  it("says when no clip is selected and keeps its tab across clips", async () => {
    const panel = openPanel({ clipId: null });
    const empty = await screen.findByText("Nothing selected");
    expect(classesOf(empty)).toEqual(expect.arrayContaining(["empty-state", "quiet"]));
    expect(tab("Source").getAttribute("aria-selected")).toBe("true");
    panel.setClipId("main");
    await screen.findByText("Speed");
    fireEvent.click(tab("Target"));
    expect(document.querySelector(".mod-target-view")).not.toBeNull();
    panel.setClipId("empty");
    await screen.findByText("No modulation mappings yet.");
    expect(tab("Target").getAttribute("aria-selected")).toBe("true");
  });

  it("switches to the target tab to reveal a target", async () => {
    const panel = openPanel({ clipId: "main" });
    await screen.findByText("Speed");
    panel.setRevealed({ target: count });
    await settle();
    expect(tab("Target").getAttribute("aria-selected")).toBe("true");
    expect(classesOf(groupByTitle("Count"))).toEqual(expect.arrayContaining(["revealed"]));
  });

  it("passes the selected source and its clip, and deselects on a click on the empty area only", async () => {
    const panel = openPanel({ clipId: "main", selection: { type: "source", clipId: "main", source: speed } });
    await screen.findByText("Speed");
    expect(classesOf(groupNamed("Speed"))).toEqual(expect.arrayContaining(["selected"]));
    expect(classesOf(groupNamed("Gate"))).not.toContain("selected");
    fireEvent.click(groupNamed("Gate").querySelector(".mod-source-header")!);
    expect(panel.onSelect).toHaveBeenCalledWith("main", gate);
    fireEvent.click(groupNamed("Speed").querySelector(".mod-source-fanout")!);
    fireEvent.click(screen.getByRole("button", { name: "+ Add Modulator" }));
    expect(panel.onDeselect).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Modulators"));
    expect(panel.onDeselect).toHaveBeenCalledWith("main");

    // Another clip's source selected: nothing to deselect here.
    panel.setSelection({ type: "source", clipId: "empty", source: speed });
    fireEvent.click(screen.getByText("Modulators"));
    expect(panel.onDeselect).toHaveBeenCalledTimes(1);
  });
});

const groupByTitle = (title: string) =>
  document.querySelector(`.target-breadcrumbs[title="${title}"]`)!.closest<HTMLElement>(".mod-target-group")!;
