import { cleanup, render } from "@solidjs/testing-library";
import type { JSX } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import { LoopIterations } from "../../../../src/editors/thumbs/loop_iterations";
import { NestedThumb } from "../../../../src/editors/thumbs/nested_thumb";
import { audioState, containerState } from "../../../support/document_builder";
import { fakeProjectId, installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { projectWindowAnswers } from "../../../support/project_window_answers";
import { type FakeResizeObservers, installFakeResizeObservers } from "../../../support/resize_observers";
import { renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
let observers: FakeResizeObservers;

beforeEach(() => {
  fake = installFakeBackend();
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ active: true }))) fake.onQuery(kind, reply);
  observers = installFakeResizeObservers();
});
afterEach(() => {
  cleanup();
  observers.uninstall();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

// A stack "top" whose single layer "inner" plays `inner`.
function mount(clips: Record<string, ClipState>, view: () => JSX.Element) {
  return renderInWindow(fake, view, {
    clips: { top: containerState("stack", [["inner", "inner"]]), ...clips },
    engine: { project: fakeProjectId },
  });
}

async function sized(root: ParentNode, selector: string, width: number, height: number): Promise<HTMLElement> {
  await vi.waitFor(() => expect(root.querySelector(selector)).not.toBeNull());
  const element = root.querySelector<HTMLElement>(selector)!;
  observers.resize(element, width, height);
  return element;
}

const layers = Array.from({ length: 10 }, (_, index) => [`l${index}`, "leaf"] as const);

describe("ClipThumbLanes", () => {
  it("spaces ten layers by the measured height, down to a tint", async () => {
    const rendered = mount({ inner: containerState("stack", layers), leaf: audioState() }, () => (
      <NestedThumb parentClip="top" instance="inner" />
    ));
    await sized(rendered.container, ".nested-thumb", 300, 200);
    const lanes = await sized(rendered.container, ".clip-thumb-lanes", 300, 40);
    const shown = () => ({
      spacing: lanes.style.getPropertyValue("--lanes-spacing"),
      rows: lanes.querySelectorAll(":scope > .clip-thumb-lanes-row").length,
      tint: lanes.querySelector(":scope > .thumb-frame-tint") !== null,
    });
    expect(shown()).toEqual({ spacing: "1px", rows: 10, tint: false });
    observers.resize(lanes, 300, 20);
    expect(shown()).toEqual({ spacing: "0px", rows: 0, tint: true });
    observers.resize(lanes, 300, 120);
    expect(shown()).toEqual({ spacing: "3px", rows: 10, tint: false });
  });

  it("draws lanes without timing across the full width, marked untimed", async () => {
    const rendered = mount({ inner: containerState("choice", layers.slice(0, 2)), leaf: audioState() }, () => (
      <NestedThumb parentClip="top" instance="inner" />
    ));
    await sized(rendered.container, ".nested-thumb", 300, 200);
    const lanes = await sized(rendered.container, ".clip-thumb-lanes", 300, 100);
    const placed = [...lanes.querySelectorAll<HTMLElement>(".clip-thumb-lanes-placed")];
    expect(placed.map((lane) => lane.classList.contains("clip-thumb-lanes-untimed"))).toEqual([true, true]);
    expect(lanes.querySelectorAll(".clip-thumb-lanes-instance .nested-thumb")).toHaveLength(2);
  });
});

describe("LoopIterations", () => {
  const runs = [
    { iteration: 2, count: 8, slots: [0] },
    { iteration: 5, count: 8, slots: [1] },
  ];

  it.each([
    ["plain", false, "3, 6 of 8", "loop-iterations-count"],
    ["compact", true, "3, 68", "loop-iterations-count loop-iterations-count-divided"],
  ])("reads the %s form", (_name, compact, text, countClass) => {
    const { container } = render(() => <LoopIterations runs={runs} compact={compact} class="extra" />);
    const pill = container.querySelector("span.loop-iterations.extra");
    expect(pill?.textContent).toBe(text);
    expect(pill?.querySelector("span")?.className).toBe(countClass);
  });

  it("shows nothing without runs", () => {
    const { container } = render(() => <LoopIterations runs={[]} />);
    expect(container.innerHTML).toBe("");
  });
});
