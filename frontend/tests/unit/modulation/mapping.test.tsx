import { Route, Router } from "@solidjs/router";
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../src/backend/protocol/answers";
import type { Mutation } from "../../../src/backend/protocol/mutation";
import type { InputKind, InputPath, Source } from "../../../src/backend/protocol/values";
import { CoreNumberInputRow } from "../../../src/controls/core_number_input_row";
import {
  createModulationMapping,
  mappingRootClass,
  ModulationMappingContext,
  useMappingTarget,
  useModulationMapping,
  type MappingTarget,
  type ModulationMappingValue,
  type PendingMapping,
} from "../../../src/modulation/mapping";
import { ProjectWindow } from "../../../src/project/project_window";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { OpenSourceContext } from "../../../src/stores/document/open_contexts";
import { baseMismatchText, connectionMismatchText } from "../../../src/vocabulary/modulation_rules";
import { clipState, documentAnswer, documentView } from "../../support/document_builder";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../support/fake_backend";
import { projectWindowAnswers } from "../../support/project_window_answers";

// A project window makes its own mapping state; the Escape tests reach it as the last one made.
const made = vi.hoisted(() => ({ last: undefined as ModulationMappingValue | undefined }));
vi.mock("../../../src/modulation/mapping", async (importOriginal) => {
  const original = await importOriginal<typeof import("../../../src/modulation/mapping")>();
  return { ...original, createModulationMapping: () => (made.last = original.createModulationMapping()) };
});

const level: InputPath = { type: "core_input", input: "level" };
const count: InputPath = { type: "core_input", input: "count" };
const loop: InputPath = { type: "core_input", input: "loop" };

const lfo1: Source = { type: "modulator", modulator: "lfo1" };
const lfo2: Source = { type: "modulator", modulator: "lfo2" };
const wobble: Source = { type: "modulator", modulator: "rnd" };
const speed: Source = { type: "input", input: "speed" };
const gate: Source = { type: "input", input: "gate" };
const rate: Source = { type: "input", input: "rate" };

function coreInput(name: string, type: InputKind, extra: Record<string, unknown> = {}) {
  const value = type === "bool" ? false : 0;
  return { name, default_value: { type, value }, min: null, max: null, modulation: null, drag: null, ...extra };
}

const depth = (value: number) => ({ type: "number", depth: value });

function mainClip(): ClipState {
  return clipState({
    clip: {
      name: "Main",
      inputs_order: ["speed", "gate", "rate"],
      core_inputs: {
        level: coreInput("Level", "decimal", {
          min: 0,
          max: 10,
          modulation: { min: -1, max: 1, default: 0.25, format: { type: "plain" }, drag: null },
        }),
        count: coreInput("Count", "integer"),
        loop: coreInput("Loop", "bool"),
      },
      core_input_values: { level: { type: "decimal", value: 4 } },
      connections: {
        modulations: [
          {
            target: level,
            base: null,
            sources: [
              { source: lfo1, mapping: depth(0.5) },
              { source: wobble, mapping: depth(1) },
              { source: lfo2, mapping: depth(-1) },
              { source: speed, mapping: depth(2) },
            ],
          },
        ],
        outputs: [],
      },
    },
    inputs: {
      speed: { name: "Speed", content: { type: "decimal_input", bipolar: false, default_value: 0, min: 0, max: 1 } },
      gate: { name: "Gate", content: { type: "bool_input", default_value: false } },
      rate: { name: "Rate", content: { type: "decimal_input", bipolar: false, default_value: 0, min: 0, max: 1 } },
    },
    patch: { modulators: ["lfo1", "rnd", "lfo2"] },
    modulators: {
      lfo1: { name: "Slow", content: { type: "lfo", bipolar: false }, params: [] },
      rnd: { name: "Wobble", content: { type: "random", bipolar: true }, params: [] },
      lfo2: { name: "Fast", content: { type: "lfo", bipolar: false }, params: [] },
    },
  });
}

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const mutationsOf = (kind: string) =>
  fake.requestsOf(kind).map((sent) => (sent.request as Extract<Mutation, { scope: "project" }>).mutation);
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

interface Window {
  mapping: ModulationMappingValue;
  target: MappingTarget;
}

// A project window's providers around a core number row of "main", with the mapping and target hooks.
async function openWindow(): Promise<Window> {
  fake.onQuery(
    "project.document",
    ok(documentAnswer(documentView({ clips: { main: mainClip(), other: clipState() } }), 5)),
  );
  let grabbed: Window | undefined;
  function Grab() {
    grabbed = { mapping: useModulationMapping(), target: useMappingTarget("main") };
    return (
      <CoreNumberInputRow clip="main" input="level" label="Level" ariaLabel="Level" classPrefix="loop-inspector" />
    );
  }
  const opened: string[] = [];
  render(() => (
    <DocumentProvider id={fakeProjectId}>
      <ModulationMappingContext.Provider value={createModulationMapping()}>
        <OpenSourceContext.Provider value={(_clip, source) => opened.push(JSON.stringify(source))}>
          <Grab />
        </OpenSourceContext.Provider>
      </ModulationMappingContext.Provider>
    </DocumentProvider>
  ));
  await vi.waitFor(() => {
    if (!grabbed) throw new Error("the document has not loaded");
  });
  return grabbed!;
}

describe("useModulationMapping", () => {
  it("says where it belongs when used outside its context", () => {
    function Lost() {
      useModulationMapping();
      return null;
    }
    expect(() => render(() => <Lost />)).toThrow("useModulationMapping used outside ModulationMappingContext");
  });
});

describe("mapping refusals", () => {
  type Row = [PendingMapping["kind"], Source, InputKind, InputPath, InputKind, string | undefined, string?];
  it.each<Row>([
    ["additive", gate, "bool", count, "decimal", "Bool source can't connect to decimal input"],
    ["additive", speed, "decimal", loop, "bool", connectionMismatchText("decimal", "bool")],
    ["additive", gate, "bool", loop, "bool", undefined],
    ["additive", speed, "integer", count, "decimal", undefined],
    ["additive", lfo1, "decimal", level, "decimal", "Already connected to this source"],
    ["base", gate, "bool", count, "integer", baseMismatchText("bool", "integer")],
    ["base", speed, "decimal", loop, "bool", baseMismatchText("decimal", "bool")],
    ["base", speed, "integer", count, "decimal", undefined],
    // A base may come from a source that already modulates the target.
    ["base", lfo1, "decimal", level, "decimal", undefined],
    ["additive", gate, "bool", count, "decimal", undefined, "other"],
  ])("%s %j of kind %s onto %j of kind %s: %s", async (kind, source, sourceKind, target, targetKind, refusal, clip) => {
    const window = await openWindow();
    window.mapping.startMapping(clip ?? "main", source, sourceKind, kind);
    expect(window.target.refusal(target, targetKind)).toBe(refusal);
  });

  it("refuses nothing while no mapping is pending, and starts an additive mapping by default", async () => {
    const window = await openWindow();
    expect(window.target.pending()).toBe(false);
    expect(window.target.refusal(level, "bool")).toBeUndefined();
    window.mapping.startMapping("main", gate, "bool");
    expect(window.mapping.mappingState()).toEqual({
      clipId: "main",
      source: gate,
      sourceKind: "bool",
      kind: "additive",
    });
    expect(window.target.pending()).toBe(true);
  });
});

describe("mapping a target", () => {
  it("sends nothing onto a target that already has the source, and stays pending", async () => {
    const window = await openWindow();
    window.mapping.startMapping("main", lfo1, "decimal");
    await window.target.map(level, "decimal");
    expect(fake.requests.filter((sent) => sent.command === "mutate")).toEqual([]);
    expect(window.target.pending()).toBe(true);
  });

  it("makes the source a base and ends the mapping at once, without waiting for the back end", async () => {
    fake.onMutation("project.set_input_base", held);
    const window = await openWindow();
    window.mapping.startMapping("main", speed, "integer", "base");
    await window.target.map(level, "decimal");
    expect(window.mapping.mappingState()).toBeUndefined();
    expect(mutationsOf("project.set_input_base")).toEqual([
      { action: "set_input_base", clip: "main", target: level, source: speed },
    ]);
  });

  it("connects with the target's starting depth or as on/off, ending the mapping only once accepted", async () => {
    fake.onMutation("project.connect_source", held);
    const window = await openWindow();
    window.mapping.startMapping("main", speed, "decimal");
    const mapped = window.target.map(count, "decimal");
    await settle();
    expect(window.target.pending()).toBe(true);
    const [sent] = fake.requestsOf("project.connect_source");
    sent!.reply(ok({ changed: true, revision: 6 }));
    fake.emit("document_changed", { project: fakeProjectId, revision: 6, update: { clips: {} } });
    await mapped;
    expect(window.target.pending()).toBe(false);

    window.mapping.startMapping("main", gate, "bool");
    void window.target.map(loop, "bool");
    window.mapping.startMapping("main", rate, "decimal");
    void window.target.map(level, "decimal");
    await settle();
    const connects = mutationsOf("project.connect_source") as unknown as { mapping: unknown }[];
    const mappings = connects.map((mutation) => mutation.mapping);
    expect(mappings).toEqual([
      { type: "number", depth: 0 },
      { type: "bool" },
      { type: "number", depth: 0.25 },
    ]);
  });

  it("leaves the mapping pending when the connection is refused", async () => {
    fake.onMutation("project.connect_source", refused({ message: "No." }));
    const window = await openWindow();
    window.mapping.startMapping("main", speed, "decimal");
    await window.target.map(count, "decimal");
    expect(fake.requestsOf("project.connect_source")).toHaveLength(1);
    expect(window.mapping.mappingState()?.source).toEqual(speed);
  });
});

describe("CoreNumberInputRow", () => {
  const overlay = () => document.querySelector(".loop-inspector-input .mapping-overlay");

  it("shows a clickable overlay for an allowed mapping and a grey one titled with the refusal", async () => {
    fake.onMutation("project.connect_source", held);
    const window = await openWindow();
    await vi.waitFor(() => expect(screen.getByLabelText("Level")).toBeTruthy());
    expect(overlay()).toBeNull();
    window.mapping.startMapping("main", lfo1, "decimal");
    expect(overlay()!.className).toBe("mapping-overlay mapping-overlay-disabled");
    expect(overlay()!.getAttribute("title")).toBe("Already connected to this source");
    window.mapping.startMapping("other", gate, "bool");
    expect(overlay()).toBeNull();
    window.mapping.startMapping("main", gate, "bool");
    expect(overlay()!.getAttribute("title")).toBe("Bool source can't connect to decimal input");
    window.mapping.startMapping("main", rate, "decimal");
    expect(overlay()!.className).toBe("mapping-overlay mapping-overlay-target");
    fireEvent.click(overlay()!);
    await settle();
    expect(mutationsOf("project.connect_source")).toEqual([
      {
        action: "connect_source",
        clip: "main",
        source: rate,
        target: level,
        mapping: { type: "number", depth: 0.25 },
      },
    ]);
  });

  it("marks four sources in its label with two glyphs and +2, whose card lights only the hidden two", async () => {
    await openWindow();
    await vi.waitFor(() => expect(screen.getByLabelText("Level")).toBeTruthy());
    const mark = document.querySelector(".loop-inspector-label-indicator .modulation-mark")!;
    expect(mark.className).toBe("modulation-mark modulation-mark-inline");
    const glyphs = [...mark.querySelectorAll(".modulation-mark-glyph")];
    expect(glyphs.map((glyph) => glyph.getAttribute("aria-label"))).toEqual(["Open Slow", "Open Wobble"]);
    const more = mark.querySelector(".modulation-mark-more")!;
    expect(more.textContent).toBe("+2");
    expect(more.getAttribute("aria-label")).toBe("2 more sources");

    fireEvent.mouseEnter(more);
    const dimmed = () =>
      [...document.querySelectorAll(".floating-tooltip .target-card-term")].map((row) => [
        row.querySelector(".source-chip-name")?.textContent,
        row.classList.contains("target-card-dim"),
      ]);
    expect(dimmed()).toEqual([
      ["Slow", true],
      ["Wobble", true],
      ["Fast", false],
      ["Speed", false],
    ]);
    fireEvent.mouseLeave(more);
    fireEvent.focus(glyphs[1]!);
    expect(dimmed().filter(([, dim]) => !dim)).toEqual([["Wobble", false]]);
  });

  it("commits a typed value as the input's type and sends nothing for moves", async () => {
    fake.onMutation("project.set_input_value", held);
    await openWindow();
    const input = (await vi.waitFor(() => screen.getByLabelText("Level"))) as HTMLInputElement;
    expect(input.value).toBe("4.00");
    fireEvent.focus(input);
    fireEvent.input(input, { target: { value: "6.5" } });
    fireEvent.blur(input);
    await settle();
    expect(mutationsOf("project.set_input_value")).toEqual([
      { action: "set_input_value", clip: "main", target: level, value: { type: "decimal", value: 6.5 } },
    ]);
  });
});

describe("Escape in the project window", () => {
  async function openProjectWindow(): Promise<ModulationMappingValue> {
    history.replaceState(null, "", `/project/${fakeProjectId}`);
    const answers = projectWindowAnswers({ document: documentView({ clips: { main: mainClip() } }) });
    for (const [kind, reply] of Object.entries(answers)) fake.onQuery(kind, reply);
    made.last = undefined;
    render(() => (
      <Router>
        <Route path="/project/:project_id" component={ProjectWindow} />
      </Router>
    ));
    // The toolbar shows once the window's view, and with it the key handler, is mounted.
    await vi.waitFor(() => screen.getByRole("button", { name: /problems panel$/ }), { timeout: 10_000 });
    return made.last!;
  }

  it("ends a pending mapping from wherever it is pressed, and leaves the key to others", async () => {
    const mapping = await openProjectWindow();
    mapping.startMapping("main", speed, "decimal");
    fireEvent.keyDown(document.body, { key: "a" });
    expect(mapping.mappingState()?.source).toEqual(speed);

    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    document.body.dispatchEvent(escape);
    expect(mapping.mappingState()).toBeUndefined();
    expect(escape.defaultPrevented).toBe(false);
    // With nothing pending it changes nothing.
    fireEvent.keyDown(window, { key: "Escape" });
    expect(mapping.mappingState()).toBeUndefined();
  });

  it("runs the root's hue animation only while a mapping is pending, and stops it with the window", async () => {
    const mapping = await openProjectWindow();
    const root = document.documentElement;
    expect(root.classList.contains(mappingRootClass)).toBe(false);
    mapping.startMapping("main", speed, "decimal");
    expect(root.classList.contains(mappingRootClass)).toBe(true);
    // Another source picked while one is pending keeps it running.
    mapping.startMapping("main", lfo1, "decimal", "base");
    expect(root.classList.contains(mappingRootClass)).toBe(true);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    expect(root.classList.contains(mappingRootClass)).toBe(false);

    mapping.startMapping("main", speed, "decimal");
    cleanup();
    expect(root.classList.contains(mappingRootClass)).toBe(false);
  });
});
