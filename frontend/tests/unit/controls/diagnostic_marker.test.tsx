import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DiagnosticMarker } from "../../../src/controls/diagnostic_marker";
import type { Severity } from "../../../src/vocabulary/diagnostic_messages";

afterEach(cleanup);

const listed = () => [...document.querySelectorAll(".problem-tooltip-list li")].map((item) => item.textContent);

describe("DiagnosticMarker", () => {
  it("shows only while there are problems, and lists them on hover", () => {
    const [problems, setProblems] = createSignal<string[]>([]);
    render(() => <DiagnosticMarker problems={problems()} />);
    expect(screen.queryByRole("button", { name: "Show problems" })).toBeNull();

    setProblems(["Drums references itself", "Drums depends on a broken clip"]);
    const marker = screen.getByRole("button", { name: "Show problems" });
    expect(marker.getAttribute("tabindex")).toBe("0");
    expect(marker.querySelector("svg")?.getAttribute("width")).toBe("13");
    fireEvent.mouseEnter(marker);
    expect(listed()).toEqual(["Drums references itself", "Drums depends on a broken clip"]);
    fireEvent.mouseLeave(marker);
    expect(listed()).toEqual([]);

    fireEvent.mouseEnter(marker);
    setProblems([]);
    expect(screen.queryByRole("button")).toBeNull();
    expect(document.querySelector(".floating-tooltip")).toBeNull();
  });

  it.each<[Severity | undefined, string]>([
    [undefined, "diagnostic-marker error"],
    ["error", "diagnostic-marker error"],
    ["warning", "diagnostic-marker warning"],
  ])("of severity %s has the classes %s", (severity, classes) => {
    render(() => <DiagnosticMarker problems={["x"]} {...(severity ? { severity } : {})} size={12} />);
    const marker = screen.getByRole("button", { name: "Show problems" });
    expect(marker.className).toBe(classes);
    expect(marker.querySelector("svg")?.getAttribute("height")).toBe("12");
  });

  it("opens the problems panel on a double click, Enter or Space, and keeps the double click from its row", () => {
    const open = vi.fn();
    const rowDoubleClick = vi.fn();
    render(() => (
      <div onDblClick={rowDoubleClick}>
        <DiagnosticMarker problems={["x"]} onOpenProblems={open} />
      </div>
    ));
    const marker = screen.getByRole("button", { name: "Show problems" });
    fireEvent.dblClick(marker);
    expect(open).toHaveBeenCalledTimes(1);
    expect(rowDoubleClick).not.toHaveBeenCalled();

    // fireEvent answers false when the handler prevented the default action.
    expect(fireEvent.keyDown(marker, { key: "Enter" })).toBe(false);
    expect(fireEvent.keyDown(marker, { key: " " })).toBe(false);
    expect(fireEvent.keyDown(marker, { key: "a" })).toBe(true);
    expect(open).toHaveBeenCalledTimes(3);
  });
});
