import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createRoot, createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NumberInput } from "../../../src/controls/number/number_input";
import { FormattedNumberInput, SecondsInput, UnitNumberInput } from "../../../src/controls/number/number_variants";
import { Picker } from "../../../src/controls/picker";
import { TextField } from "../../../src/controls/text_field";
import { Toggle } from "../../../src/controls/toggle";
import { useOptimisticValue } from "../../../src/controls/use_optimistic_value";
import { dragBusyText, usePointerDrag } from "../../../src/controls/use_pointer_drag";
import { mismatchedValue, mismatchTitle, type ControlValue } from "../../../src/modulation/control_value";

afterEach(cleanup);
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe("useOptimisticValue", () => {
  // Commits 1, 2 and 3 over a document holding 0, then lets the document move to `confirmed`.
  function threeInFlight() {
    return createRoot((dispose) => {
      const [committed, setCommitted] = createSignal<number | undefined>(0);
      const optimistic = useOptimisticValue(committed, () => new Promise(() => {}));
      for (const value of [1, 2, 3]) void optimistic.commit(value);
      return { optimistic, setCommitted, dispose };
    });
  }

  it.each([
    { case: "the newest value confirmed clears", confirmed: 3, shown: undefined, thenConfirmed: 0, after: undefined },
    { case: "madeOver unchanged keeps all", confirmed: 0, shown: 3, thenConfirmed: 3, after: undefined },
    { case: "an older value drops up to it", confirmed: 1, shown: 3, thenConfirmed: 1, after: 3 },
    { case: "a change from elsewhere clears", confirmed: 7, shown: undefined, thenConfirmed: 7, after: undefined },
  ])("$case", ({ confirmed, shown, thenConfirmed, after }) => {
    const { optimistic, setCommitted, dispose } = threeInFlight();
    expect(optimistic.value()).toBe(3);
    setCommitted(confirmed);
    expect(optimistic.value()).toBe(shown);
    // After an older value, that value is the new madeOver: it coming back changes nothing.
    setCommitted(thenConfirmed);
    expect(optimistic.value()).toBe(after);
    dispose();
  });

  it("drops the older values one confirmation at a time", () => {
    const { optimistic, setCommitted, dispose } = threeInFlight();
    setCommitted(1);
    setCommitted(2);
    expect(optimistic.value()).toBe(3);
    setCommitted(3);
    expect(optimistic.value()).toBeUndefined();
    dispose();
  });

  it("clears on a refused send only while it is the newest, and passes the failure on", async () => {
    const sends: ReturnType<typeof deferred>[] = [];
    const { optimistic, dispose } = createRoot((dispose) => {
      const optimistic = useOptimisticValue(
        () => 0,
        () => {
          const send = deferred();
          sends.push(send);
          return send.promise;
        },
      );
      return { optimistic, dispose };
    });
    const first = optimistic.commit(1);
    const second = optimistic.commit(2);
    sends[0]!.reject(new Error("refused"));
    await expect(first).rejects.toThrow("refused");
    expect(optimistic.value()).toBe(2);
    sends[1]!.reject(new Error("refused too"));
    await expect(second).rejects.toThrow("refused too");
    expect(optimistic.value()).toBeUndefined();
    dispose();
  });

  it("reconciles nothing while held, then the value it holds for", () => {
    const [committed, setCommitted] = createSignal(0);
    const [hold, setHold] = createSignal(true);
    const { optimistic, dispose } = createRoot((dispose) => ({
      optimistic: useOptimisticValue(committed, () => new Promise(() => {}), hold),
      dispose,
    }));
    void optimistic.commit(5);
    setCommitted(9);
    expect(optimistic.value()).toBe(5);
    setHold(false);
    expect(optimistic.value()).toBeUndefined();
    dispose();
  });
});

describe("usePointerDrag", () => {
  it("refuses a second drag, and cancels the running one when the widget stops being editable", () => {
    const [editable, setEditable] = createSignal(true);
    const { drag, dispose } = createRoot((dispose) => ({ drag: usePointerDrag(editable), dispose }));
    const calls: string[] = [];
    const handlers = {
      move: () => calls.push("move"),
      release: () => calls.push("release"),
      cancel: () => calls.push("cancel"),
      end: () => calls.push("end"),
    };
    const element = document.createElement("div");
    const down = new PointerEvent("pointerdown", { pointerId: 4 });
    Object.defineProperty(down, "currentTarget", { value: element });
    drag.start(down, handlers);
    expect(drag.active()).toBe(true);
    expect(() => drag.start(down, handlers)).toThrow(dragBusyText);
    const next = new Event("pointerdown", { cancelable: true });
    expect(drag.busy(next)).toBe(true);
    expect(next.defaultPrevented).toBe(true);
    element.dispatchEvent(new PointerEvent("pointermove", { pointerId: 5 }));
    element.dispatchEvent(new PointerEvent("pointermove", { pointerId: 4 }));
    setEditable(false);
    element.dispatchEvent(new PointerEvent("pointerup", { pointerId: 4 }));
    expect(calls).toEqual(["move", "cancel", "end"]);
    expect(drag.active()).toBe(false);
    dispose();
  });

  it("releases once on pointer up and ignores the capture it then loses", () => {
    const { drag, dispose } = createRoot((dispose) => ({ drag: usePointerDrag(() => true), dispose }));
    const calls: string[] = [];
    const element = document.createElement("div");
    const down = new PointerEvent("pointerdown", { pointerId: 1 });
    Object.defineProperty(down, "currentTarget", { value: element });
    drag.start(down, {
      move: () => calls.push("move"),
      release: () => calls.push("release"),
      cancel: () => calls.push("cancel"),
      end: () => calls.push("end"),
    });
    element.dispatchEvent(new PointerEvent("pointerup", { pointerId: 1 }));
    element.dispatchEvent(new PointerEvent("lostpointercapture", { pointerId: 1 }));
    expect(calls).toEqual(["release", "end"]);
    dispose();
  });
});

describe("NumberInput typing", () => {
  function renderInput(value: ControlValue, extra: { whole?: boolean } = {}) {
    const onChange = vi.fn<(value: number, phase: string) => Promise<void>>(() => new Promise(() => {}));
    const [current, setCurrent] = createSignal(value);
    render(() => <NumberInput value={current()} min={0} max={10} ariaLabel="Level" onChange={onChange} {...extra} />);
    return { input: screen.getByLabelText("Level") as HTMLInputElement, onChange, setCurrent };
  }

  const type = (input: HTMLInputElement, text: string) => {
    fireEvent.focus(input);
    fireEvent.input(input, { target: { value: text } });
  };

  it("commits parsed text on Enter, normalised into the bounds, and keeps showing it until confirmed", () => {
    const { input, onChange, setCurrent } = renderInput({ kind: "known", value: 2 });
    expect(input.value).toBe("2.00");
    type(input, "12.345");
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.blur(input);
    expect(onChange.mock.calls).toEqual([[10, "commit"]]);
    expect(input.value).toBe("10.00");
    setCurrent({ kind: "known", value: 3 });
    expect(input.value).toBe("3.00");
  });

  it.each([
    { case: "Escape restores the text", text: "7", key: "Escape" },
    { case: "unparsable text is dropped", text: "loud", key: "Enter" },
    { case: "unchanged text sends nothing", text: "2.00", key: "Enter" },
  ])("$case", ({ text, key }) => {
    const { input, onChange } = renderInput({ kind: "known", value: 2 });
    type(input, text);
    fireEvent.keyDown(input, { key });
    fireEvent.blur(input);
    expect(onChange).not.toHaveBeenCalled();
    expect(input.value).toBe("2.00");
  });

  it("commits a mismatched value retyped as it stands, so that it takes the right type", () => {
    const value = mismatchedValue("integer", { type: "decimal", value: 3 });
    const { input, onChange } = renderInput(value, { whole: true });
    expect(input.value).toBe("3.0");
    expect(input.title).toBe(value.kind === "mismatched" ? mismatchTitle(value.problem) : "");
    fireEvent.focus(input);
    fireEvent.blur(input);
    expect(onChange).not.toHaveBeenCalled();
    type(input, "3.0");
    fireEvent.blur(input);
    expect(onChange.mock.calls).toEqual([[3, "commit"]]);
  });

  it("returns to the document's value when the commit is refused", async () => {
    const { input, onChange } = renderInput({ kind: "known", value: 2 });
    onChange.mockImplementationOnce(() => Promise.reject(new Error("refused")));
    type(input, "4");
    fireEvent.blur(input);
    expect(input.value).toBe("4.00");
    await settle();
    expect(input.value).toBe("2.00");
  });

  it("is read-only and shows no text while unknown, and a driven value shows its driver's chip", () => {
    const { input, setCurrent } = renderInput({ kind: "unknown" });
    expect(input.readOnly).toBe(true);
    expect(input.className).toContain("unknown");
    expect(input.value).toBe("");
    setCurrent({ kind: "driven", by: { key: "input:speed", name: "Speed", origin: "input", kind: "decimal_input" } });
    const driven = screen.getByRole("textbox");
    expect(driven.className).toBe("number-input driven named");
    expect(driven.textContent).toBe("Speed");
  });
});

describe("number input variants", () => {
  it.each([
    [
      () => <UnitNumberInput value={{ kind: "known", value: 3.5 }} unit="dB" showPositiveSign ariaLabel="x" />,
      "+3.5 dB",
    ],
    [() => <UnitNumberInput value={{ kind: "known", value: -20 }} unit="%" ariaLabel="x" />, "-20%"],
    [() => <SecondsInput value={{ kind: "known", value: 1.23456 }} ariaLabel="x" />, "1.235 s"],
    [
      () => (
        <FormattedNumberInput
          value={{ kind: "known", value: 440.125 }}
          format={{ type: "unit", label: "Hz" }}
          whole
          ariaLabel="x"
        />
      ),
      "440 Hz",
    ],
  ])("formats its text (%#)", (view, text) => {
    render(view);
    expect((screen.getByLabelText("x") as HTMLInputElement).value).toBe(text);
  });

  it("reads its unit back off typed text", () => {
    const onChange = vi.fn(() => new Promise(() => {}));
    render(() => <UnitNumberInput value={{ kind: "known", value: 1 }} unit="ms" ariaLabel="x" onChange={onChange} />);
    const input = screen.getByLabelText("x") as HTMLInputElement;
    fireEvent.focus(input);
    fireEvent.input(input, { target: { value: " 25.5ms " } });
    fireEvent.blur(input);
    expect(onChange.mock.calls).toEqual([[25.5, "commit"]]);
  });
});

describe("Toggle and Picker", () => {
  it("sets a refused toggle back from its value", async () => {
    render(() => (
      <Toggle
        value={{ kind: "known", value: false }}
        ariaLabel="Loop"
        onChange={() => Promise.reject(new Error("no"))}
      />
    ));
    const box = screen.getByLabelText("Loop") as HTMLInputElement;
    fireEvent.click(box);
    expect(box.checked).toBe(true);
    await settle();
    expect(box.checked).toBe(false);
  });

  it("ignores clicks on a switch that is not editable", () => {
    const onChange = vi.fn();
    render(() => (
      <Toggle value={{ kind: "known", value: true, readonly: true }} ariaLabel="Loop" onChange={onChange} />
    ));
    const box = screen.getByLabelText("Loop") as HTMLInputElement;
    fireEvent.click(box);
    expect(box.checked).toBe(true);
    expect(onChange).not.toHaveBeenCalled();
    expect(box.getAttribute("aria-disabled")).toBe("true");
  });

  it.each([
    [7, "2"],
    [-3, "0"],
    [1.4, "1"],
  ])("selects the label at %s clamped into the labels", (index, selected) => {
    render(() => <Picker value={{ kind: "known", value: index }} labels={["A", "B", "C"]} ariaLabel="Mode" />);
    expect((screen.getByLabelText("Mode") as HTMLSelectElement).value).toBe(selected);
  });

  it("starts an unknown picker with a hidden empty choice and returns a refused choice to its value", async () => {
    const [value, setValue] = createSignal<ControlValue>({ kind: "unknown" });
    render(() => (
      <Picker value={value()} labels={["A", "B"]} ariaLabel="Mode" onChange={() => Promise.reject(new Error("no"))} />
    ));
    const select = screen.getByLabelText("Mode") as HTMLSelectElement;
    expect(select.value).toBe("");
    expect(select.options[0]!.hidden).toBe(true);
    setValue({ kind: "known", value: 0 });
    select.value = "1";
    fireEvent.change(select);
    await settle();
    expect(select.value).toBe("0");
  });
});

describe("TextField", () => {
  function renderField(commit: (text: string) => unknown, multiline = false) {
    const [value, setValue] = createSignal<string | null>("Bass");
    render(() => <TextField value={value()} onCommit={commit} ariaLabel="Name" multiline={multiline} />);
    return { field: screen.getByLabelText("Name") as HTMLInputElement, setValue };
  }

  it("sends nothing when the text is unchanged", () => {
    const commit = vi.fn();
    const { field } = renderField(commit);
    fireEvent.focus(field);
    fireEvent.input(field, { target: { value: "Bass" } });
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.blur(field);
    expect(commit).not.toHaveBeenCalled();
  });

  // Enter blurs a focused field itself; jsdom fires the blur only for a field that really has the focus.
  it.each([
    ["a blur after Enter", (field: HTMLInputElement) => fireEvent.keyDown(field, { key: "Enter" })],
    ["a repeated blur", (field: HTMLInputElement) => fireEvent.blur(field)],
    [
      "a blur, a focus and a blur while the edit is in flight",
      (field: HTMLInputElement) => {
        field.blur();
        field.focus();
      },
    ],
  ])("commits one edit once despite %s", (_case, loseFocusAgain) => {
    const commit = vi.fn(() => new Promise(() => {}));
    const { field } = renderField(commit);
    field.focus();
    fireEvent.input(field, { target: { value: "Lead" } });
    loseFocusAgain(field);
    fireEvent.blur(field);
    expect(commit.mock.calls).toEqual([["Lead"]]);
    expect(field.value).toBe("Lead");
  });

  it("sends nothing for a blur that no focus came before", () => {
    const commit = vi.fn();
    const { field } = renderField(commit);
    fireEvent.blur(field);
    expect(commit).not.toHaveBeenCalled();
    expect(field.value).toBe("Bass");
  });

  it("keeps the sent text while in flight and reverts to the document's text on refusal", async () => {
    const send = deferred();
    const { field } = renderField(() => send.promise);
    fireEvent.focus(field);
    fireEvent.input(field, { target: { value: "Lead" } });
    fireEvent.blur(field);
    expect(field.value).toBe("Lead");
    send.reject(new Error("refused"));
    await settle();
    expect(field.value).toBe("Bass");
  });

  it("follows the document while not focused, and only the newest commit clears the sent text", async () => {
    const sends: ReturnType<typeof deferred>[] = [];
    const { field, setValue } = renderField(() => {
      const send = deferred();
      sends.push(send);
      return send.promise;
    });
    setValue(null);
    expect(field.value).toBe("");
    for (const text of ["One", "Two"]) {
      fireEvent.focus(field);
      fireEvent.input(field, { target: { value: text } });
      fireEvent.blur(field);
    }
    sends[0]!.resolve();
    await settle();
    expect(field.value).toBe("Two");
    setValue("Two");
    sends[1]!.resolve();
    await settle();
    expect(field.value).toBe("Two");
  });

  it("commits a multi-line field on Ctrl+Enter, not on Enter", () => {
    const commit = vi.fn();
    const { field } = renderField(commit, true);
    expect(field.tagName).toBe("TEXTAREA");
    fireEvent.focus(field);
    fireEvent.input(field, { target: { value: "Two\nlines" } });
    expect(fireEvent.keyDown(field, { key: "Enter" })).toBe(true);
    expect(fireEvent.keyDown(field, { key: "Enter", ctrlKey: true })).toBe(false);
  });
});
