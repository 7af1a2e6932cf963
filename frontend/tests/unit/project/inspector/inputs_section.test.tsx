import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import type { ClipState, InputSettingView } from "../../../../src/backend/protocol/answers";
import type { ClipInputId, InputSetting } from "../../../../src/backend/protocol/values";
import { closePopupMenu } from "../../../../src/controls/popup_menu";
import { InputSettings } from "../../../../src/project/inspector/input_settings";
import { InputsSection, inputMenuItems } from "../../../../src/project/inspector/inputs_section";
import { clipState, clipsUpdate } from "../../../support/document_builder";
import {
  held,
  installFakeBackend,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../../support/window_harness";

const speed: InputSettingView = {
  name: "Speed",
  description: "How fast it runs",
  content: { type: "decimal_input", bipolar: false, default_value: 0.5, min: 0, max: 1 },
};
const gate: InputSettingView = { name: null, content: { type: "bool_input", default_value: true } };
const count: InputSettingView = {
  name: "Count",
  description: "",
  content: { type: "integer_input", bipolar: false, default_value: 3, min: 0, max: 10 },
};

function mainClip(inputs: Record<ClipInputId, InputSettingView> = { speed, gate, count }, isPublic = false) {
  return clipState({ clip: { name: "Main", public: isPublic, inputs_order: Object.keys(inputs) }, inputs });
}

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  closePopupMenu();
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

// The section with its expanded input kept the way the inspector keeps it.
async function openSection(clip: ClipState = mainClip(), expanded?: ClipInputId) {
  const onExpand = vi.fn<(input: ClipInputId | undefined) => void>();
  const [shown, setShown] = createSignal<ClipInputId | undefined>(expanded);
  renderInWindow(
    fake,
    () => (
      <InputsSection
        clipId="main"
        expanded={shown()}
        onExpand={(input) => {
          onExpand(input);
          setShown(input);
        }}
      />
    ),
    { clips: { main: clip } },
  );
  await screen.findByRole("heading", { name: "Inputs" });
  return { onExpand };
}

const headers = () => [...document.querySelectorAll<HTMLButtonElement>(".inputs-section-row-header")];
const menuTexts = () => [...document.querySelectorAll(".popup-menu-item-text, .popup-menu-separator")].map(
  (entry) => entry.textContent || "—",
);

describe("InputsSection rows", () => {
  it("name each input, mark its kind and describe it while it has a description", async () => {
    await openSection();
    expect(headers().map((header) => header.textContent)).toEqual(["Speed", "Bool Input 1", "Count"]);
    expect(headers().every((header) => header.querySelector(".inputs-section-row-icon svg"))).toBe(true);
    const described = headers()[0]!.getAttribute("aria-describedby");
    expect(document.getElementById(described!)?.textContent).toBe("How fast it runs");
    expect(headers()[1]!.hasAttribute("aria-describedby")).toBe(false);
    expect(headers()[2]!.hasAttribute("aria-describedby")).toBe(false);
  });

  it("expand on a click, collapse on the next and scroll an expanded row into view", async () => {
    // jsdom has no scrolling of its own.
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    onTestFinished(() => {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    });
    const { onExpand } = await openSection();
    fireEvent.click(headers()[2]!);
    expect(onExpand).toHaveBeenLastCalledWith("count");
    expect(headers()[2]!.getAttribute("aria-expanded")).toBe("true");
    expect(scrolled).toHaveBeenCalledWith({ block: "nearest" });
    expect(scrolled.mock.contexts.at(-1)).toBe(headers()[2]!.parentElement);
    fireEvent.click(headers()[2]!);
    expect(onExpand).toHaveBeenLastCalledWith(undefined);
    expect(headers()[2]!.getAttribute("aria-expanded")).toBe("false");
  });

  it("show the description tooltip only while collapsed", async () => {
    await openSection();
    vi.useFakeTimers();
    try {
      fireEvent.mouseEnter(headers()[0]!);
      vi.advanceTimersByTime(600);
      expect(document.querySelector(".floating-tooltip-text")?.textContent).toBe("How fast it runs");
      fireEvent.click(headers()[0]!);
      expect(document.querySelector(".floating-tooltip-text")).toBeNull();
      fireEvent.mouseLeave(headers()[0]!);
      fireEvent.mouseEnter(headers()[0]!);
      vi.advanceTimersByTime(600);
      expect(document.querySelector(".floating-tooltip-text")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("InputsSection reorder", () => {
  // Rows 20 px high, one under the other.
  function layRowsOut() {
    document.querySelectorAll("[data-list-drop-item]").forEach((row, index) => {
      row.getBoundingClientRect = () =>
        ({ left: 0, right: 200, top: index * 20, bottom: index * 20 + 20, width: 200, height: 20 }) as DOMRect;
    });
  }

  function drag(header: HTMLElement, fromY: number, toY: number) {
    fireEvent.pointerDown(header, { button: 0, clientX: 10, clientY: fromY });
    fireEvent.pointerMove(document, { buttons: 1, clientX: 10, clientY: toY });
    fireEvent.pointerUp(document, { clientX: 10, clientY: toY });
    fireEvent.click(header);
  }

  it("moves a row dropped below the last to the end, and the click ending the drag does not toggle it", async () => {
    fake.onMutation("project.move_input", held);
    const { onExpand } = await openSection();
    layRowsOut();
    drag(headers()[1]!, 30, 55);
    await waitFor(() => expect(projectMutations(fake, "project.move_input")).toHaveLength(1));
    expect(projectMutations(fake, "project.move_input")[0]).toEqual({
      action: "move_input",
      clip: "main",
      input: "gate",
      index: 2,
    });
    expect(onExpand).not.toHaveBeenCalled();
    // A press that moves under 5 px is a click.
    fireEvent.pointerDown(headers()[1]!, { button: 0, clientX: 10, clientY: 30 });
    fireEvent.pointerMove(document, { buttons: 1, clientX: 12, clientY: 32 });
    fireEvent.pointerUp(document, { clientX: 12, clientY: 32 });
    await settle();
    fireEvent.click(headers()[1]!);
    expect(onExpand).toHaveBeenCalledWith("gate");
    expect(projectMutations(fake, "project.move_input")).toHaveLength(1);
  });
});

describe("InputsSection menus", () => {
  it.each([
    [0, 3, ["Move down", "—", "Remove input"]],
    [1, 3, ["Move up", "Move down", "—", "Remove input"]],
    [2, 3, ["Move up", "—", "Remove input"]],
    [0, 1, ["Remove input"]],
  ])("the menu of row %s of %s offers what fits", (index, rowCount, expected) => {
    const items = inputMenuItems(index, rowCount, { move: () => {}, remove: () => {} });
    expect(items.map((item) => (item.type === "separator" ? "—" : item.text))).toEqual(expected);
  });

  it("a row's context menu moves and removes that input", async () => {
    fake.onMutation("project.move_input", held);
    fake.onMutation("project.remove_input", held);
    await openSection();
    const event = fireEvent.contextMenu(headers()[0]!, { clientX: 40, clientY: 50 });
    expect(event).toBe(false);
    expect(menuTexts()).toEqual(["Move down", "—", "Remove input"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Move down" }));
    fireEvent.contextMenu(headers()[2]!);
    fireEvent.click(screen.getByRole("menuitem", { name: "Remove input" }));
    await waitFor(() => expect(projectMutations(fake, "project.remove_input")).toHaveLength(1));
    expect(projectMutations(fake, "project.move_input")).toEqual([
      { action: "move_input", clip: "main", input: "speed", index: 1 },
    ]);
    expect(projectMutations(fake, "project.remove_input")).toEqual([
      { action: "remove_input", clip: "main", input: "count" },
    ]);
  });

  it("adds an input of the chosen kind last and expands it once the document holds it", async () => {
    createEditAnswers(fake).accept("project.insert_input", (mutation) => {
      const id = (mutation as { id: string }).id;
      const added: InputSettingView = {
        name: null,
        content: { type: "integer_input", bipolar: false, default_value: 0, min: 0, max: 1 },
      };
      return clipsUpdate({ main: mainClip({ speed, gate, count, [id]: added }) });
    });
    const rowsWhenExpanded: string[][] = [];
    const { onExpand } = await openSection();
    onExpand.mockImplementation(() => rowsWhenExpanded.push(headers().map((header) => header.textContent ?? "")));

    fireEvent.click(screen.getByRole("button", { name: "+ Add Input" }));
    expect(menuTexts()).toEqual(["Bool", "Integer", "Decimal"]);
    expect(document.querySelectorAll(".popup-menu-item-icon svg")).toHaveLength(3);
    fireEvent.click(screen.getByRole("menuitem", { name: "Integer" }));

    await waitFor(() => expect(onExpand).toHaveBeenCalledTimes(1));
    const [sent] = projectMutations(fake, "project.insert_input") as { id: string }[];
    expect(sent).toMatchObject({ action: "insert_input", clip: "main", kind: "integer", index: 3 });
    expect(onExpand).toHaveBeenCalledWith(sent!.id);
    expect(rowsWhenExpanded).toEqual([["Speed", "Bool Input 1", "Count", "Integer Input 2"]]);
    await waitFor(() => expect(headers()[3]!.getAttribute("aria-expanded")).toBe("true"));
  });
});

describe("an expanded input", () => {
  it("edits its name and description, with the placeholder of a public clip", async () => {
    const edits = createEditAnswers(fake);
    edits.accept("project.rename_input");
    edits.accept("project.set_input_description");
    await openSection(mainClip({ speed, gate, count }, true), "gate");
    const name = screen.getByRole<HTMLInputElement>("textbox", { name: "Input name" });
    const description = screen.getByRole<HTMLTextAreaElement>("textbox", { name: "Input description" });
    expect(name.value).toBe("Bool Input 1");
    expect(description.getAttribute("placeholder")).toBe("Visible outside the project");
    for (const [field, text] of [
      [name, "Gate"],
      [description, "Opens the gate"],
    ] as const) {
      field.focus();
      fireEvent.input(field, { target: { value: text } });
      field.blur();
    }
    await waitFor(() => expect(projectMutations(fake, "project.set_input_description")).toHaveLength(1));
    expect(projectMutations(fake, "project.rename_input")).toEqual([
      { action: "rename_input", clip: "main", input: "gate", name: "Gate" },
    ]);
    expect(projectMutations(fake, "project.set_input_description")).toEqual([
      { action: "set_input_description", clip: "main", input: "gate", description: "Opens the gate" },
    ]);
  });

  it("has no description placeholder in a private clip", async () => {
    await openSection(mainClip(), "speed");
    expect(screen.getByRole("textbox", { name: "Input description" }).hasAttribute("placeholder")).toBe(false);
  });
});

describe("InputSettings", () => {
  function renderSettings(content: unknown) {
    const sent: InputSetting[] = [];
    render(() => (
      <InputSettings
        content={content}
        setSetting={(setting) => {
          sent.push(setting);
          return new Promise(() => {});
        }}
      />
    ));
    return sent;
  }

  function type(label: string, text: string) {
    const field = screen.getByLabelText<HTMLInputElement>(label);
    field.focus();
    fireEvent.input(field, { target: { value: text } });
    field.blur();
  }

  it("sets a bool input's default", () => {
    const sent = renderSettings({ type: "bool_input", default_value: false });
    fireEvent.click(screen.getByLabelText("Default"));
    expect(sent).toEqual([{ type: "default", value: { type: "bool", value: true } }]);
  });

  it.each([
    [
      "integer",
      { type: "integer_input", bipolar: false, default_value: 3, min: 0, max: 10 },
      ["4.6", "-2.2", "12.5"],
      [5, -2, 13],
    ],
    [
      "decimal",
      { type: "decimal_input", bipolar: false, default_value: 0.5, min: 0, max: 1 },
      ["0.257", "-1.5", "2"],
      [0.26, -1.5, 2],
    ],
  ])("sends %s values of the input's type", (kind, content, typed, values) => {
    const sent = renderSettings(content);
    fireEvent.click(screen.getByLabelText("Bipolar"));
    type("Default", typed[0]!);
    type("Min", typed[1]!);
    type("Max", typed[2]!);
    expect(sent).toEqual([
      { type: "bipolar", value: true },
      { type: "default", value: { type: kind, value: values[0] } },
      { type: "min", value: { type: kind, value: values[1] } },
      { type: "max", value: { type: kind, value: values[2] } },
    ]);
  });

  it("slides the default within the range in steps, sending only the released value", () => {
    const sent = renderSettings({ type: "decimal_input", bipolar: false, default_value: 0.5, min: -1, max: 1 });
    const slider = document.querySelector<HTMLInputElement>(".input-setting-slider input[type=range]")!;
    expect(slider.step).toBe("0.02");
    slider.getBoundingClientRect = () => ({ left: 0, width: 100, right: 100, top: 0, bottom: 10 }) as DOMRect;
    fireEvent.pointerDown(slider, { pointerId: 1, button: 0, clientX: 25 });
    fireEvent.pointerMove(slider, { pointerId: 1, clientX: 75 });
    expect(sent).toEqual([]);
    fireEvent.pointerUp(slider, { pointerId: 1, clientX: 75 });
    expect(sent).toEqual([{ type: "default", value: { type: "decimal", value: 0.5 } }]);
  });

  it.each([
    ["an integer input whose min equals its max", { default_value: 4, min: 4, max: 4 }, undefined],
    ["a default above the range", { default_value: 12, min: 0, max: 10 }, "1"],
    ["a default below the range", { default_value: -3, min: 0, max: 10 }, "0"],
  ])("shows the slider of %s accordingly", (_, range, fraction) => {
    renderSettings({ type: "integer_input", bipolar: true, ...range });
    const slider = document.querySelector<HTMLElement>(".input-setting-slider");
    expect(slider?.style.getPropertyValue("--slider-fraction")).toBe(fraction);
    if (fraction !== undefined) expect(slider?.querySelector("input")?.step).toBe("1");
    // The default field has no bounds of its own.
    expect(screen.getByLabelText<HTMLInputElement>("Default").value).toBe(String(range.default_value));
  });

  it("shows nothing for content it cannot read", () => {
    renderSettings({ type: "integer_input", bipolar: false, default_value: "3", min: 0, max: 10 });
    expect(document.querySelector(".input-settings")?.childElementCount).toBe(0);
  });
});
