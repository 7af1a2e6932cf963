import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it, vi } from "vitest";
import { OutputMappingGrid } from "../../../src/controls/output_mapping_grid";
import { SelectGrid } from "../../../src/controls/select_grid";
import { StippledAddButton } from "../../../src/controls/stippled_add_button";

afterEach(cleanup);

const optionsOf = (select: HTMLElement) =>
  [...(select as HTMLSelectElement).options].map((option) => [option.value, option.textContent, option.selected]);

describe("SelectGrid", () => {
  it("labels each row, selects its value from its own or the shared options and reports changes", () => {
    const onSelectionChange = vi.fn();
    const shared = [
      { value: "a", label: "A" },
      { value: "b", label: "B" },
    ];
    render(() => (
      <SelectGrid
        options={shared}
        rows={[
          { label: "First", selectedValue: "b" },
          { label: "Second", selectedValue: "z", options: [{ value: "z", label: "Z" }] },
        ]}
        onSelectionChange={onSelectionChange}
      />
    ));
    expect([...document.querySelectorAll(".select-grid > p")].map((label) => label.textContent)).toEqual([
      "First",
      "Second",
    ]);
    const [first, second] = screen.getAllByRole("combobox");
    expect(optionsOf(first!)).toEqual([
      ["a", "A", false],
      ["b", "B", true],
    ]);
    expect(optionsOf(second!)).toEqual([["z", "Z", true]]);
    fireEvent.change(first!, { target: { value: "a" } });
    expect(onSelectionChange.mock.calls).toEqual([[0, "a"]]);
  });

  it("disables every select without a change handler", () => {
    render(() => <SelectGrid options={[]} rows={[{ label: "Only", selectedValue: "" }]} />);
    expect((screen.getByRole("combobox") as HTMLSelectElement).disabled).toBe(true);
  });
});

describe("OutputMappingGrid", () => {
  const channels = [
    { id: "c1", name: "Drums" },
    { id: "c2", name: "Bass" },
  ];

  it("offers every channel and No channel, and a missing output only its channel and No channel", () => {
    const onChange = vi.fn();
    const mapped: Record<string, string> = { left: "c2", gone: "c1", lost: "elsewhere" };
    render(() => (
      <OutputMappingGrid
        outputs={[
          { id: "left", name: "Left" },
          { id: "right", name: "Right" },
          { id: "gone", name: "Gone", missing: true },
          { id: "lost", name: "Lost", missing: true },
        ]}
        channels={channels}
        getMappedChannel={(output) => mapped[output]}
        onChange={onChange}
      />
    ));
    const [left, right, gone, lost] = screen.getAllByRole("combobox");
    expect(optionsOf(left!)).toEqual([
      ["c1", "Drums", false],
      ["c2", "Bass", true],
      ["<no-channel>", "No channel", false],
    ]);
    expect(optionsOf(right!).at(-1)).toEqual(["<no-channel>", "No channel", true]);
    expect(optionsOf(gone!)).toEqual([
      ["c1", "Drums", true],
      ["<no-channel>", "No channel", false],
    ]);
    // Mapped to a channel the grid does not know: only disconnecting is offered, and the select shows it.
    expect(optionsOf(lost!)).toEqual([["<no-channel>", "No channel", true]]);

    fireEvent.change(gone!, { target: { value: "<no-channel>" } });
    fireEvent.change(right!, { target: { value: "c1" } });
    expect(onChange.mock.calls).toEqual([
      ["gone", undefined],
      ["right", "c1"],
    ]);
  });
});

describe("StippledAddButton", () => {
  it("shows a plus without children, the hint after the content, and passes other properties on", () => {
    const onClick = vi.fn();
    const { unmount } = render(() => <StippledAddButton aria-label="Add clip" onClick={onClick} />);
    const plain = screen.getByRole("button", { name: "Add clip" }) as HTMLButtonElement;
    expect(plain.className).toBe("stippled-add-button");
    expect(plain.type).toBe("button");
    expect(plain.innerHTML).toBe('<span class="stippled-add-button-plus">+</span>');
    fireEvent.click(plain);
    expect(onClick).toHaveBeenCalledTimes(1);
    unmount();

    render(() => (
      <StippledAddButton class="rack-add" hint="Drop files here" disabled type="submit">
        <b>Add</b>
      </StippledAddButton>
    ));
    const hinted = screen.getByRole("button") as HTMLButtonElement;
    expect(hinted.className).toBe("stippled-add-button stippled-add-button-hinted rack-add");
    expect(hinted.type).toBe("submit");
    expect(hinted.disabled).toBe(true);
    expect(hinted.innerHTML).toBe('<b>Add</b><span class="stippled-add-button-hint">Drop files here</span>');
  });
});
