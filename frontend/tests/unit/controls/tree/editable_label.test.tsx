import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";
import { EditableLabel } from "../../../../src/controls/tree/editable_label";

afterEach(cleanup);

describe("EditableLabel", () => {
  it("shows its text in a span under its class and edits it on a double click, reporting the editing", () => {
    const changes: string[] = [];
    const editing: boolean[] = [];
    const { container } = render(() => (
      <EditableLabel
        class="lane-name"
        text="Drums"
        onChange={(text) => changes.push(text)}
        onEditingChange={(value) => editing.push(value)}
      />
    ));
    const label = container.querySelector(".lane-name")!;
    expect(label.querySelector("span")?.textContent).toBe("Drums");
    fireEvent.dblClick(label);
    const input = label.querySelector<HTMLInputElement>("input.label-text-editor")!;
    expect([input.value, label.querySelector("span")]).toEqual(["Drums", null]);
    fireEvent.input(input, { target: { value: "" } });
    fireEvent.blur(input);
    expect([changes, editing, label.querySelector("span")?.textContent]).toEqual([[""], [true, false], "Drums"]);
  });

  it("stays a plain label without onChange", () => {
    const { container } = render(() => <EditableLabel text="Bass" />);
    fireEvent.dblClick(container.firstElementChild!);
    expect(container.querySelector("input")).toBeNull();
  });
});
