import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SourceIcon } from "../../../../src/controls/marks/source_icon";
import { SourceChip, SourceTile } from "../../../../src/controls/marks/source_marks";

afterEach(cleanup);

describe("SourceIcon", () => {
  it.each<[string, string[]]>([
    ["bool_input", ["rect", "circle"]],
    ["integer_input", ["path"]],
    ["decimal_input", ["path"]],
    ["tempo", ["path", "path", "path"]],
    ["random", ["rect", "circle", "circle", "circle", "circle", "circle"]],
    ["lfo", ["path"]],
  ])("draws %s as SVG shapes", (kind, shapes) => {
    const { container } = render(() => <SourceIcon kind={kind} />);
    const svg = container.querySelector(".source-icon > svg")!;
    expect(svg.namespaceURI).toBe("http://www.w3.org/2000/svg");
    expect([...svg.children].map((shape) => shape.tagName)).toEqual(shapes);
    expect([...svg.children].every((shape) => shape.namespaceURI === svg.namespaceURI)).toBe(true);
    expect([svg.getAttribute("width"), svg.getAttribute("viewBox")]).toEqual(["30", "0 0 24 24"]);
  });

  it("leaves an unknown kind empty and passes clicks on", () => {
    const { container } = render(() => <SourceIcon kind="volume" />);
    expect(container.querySelector(".source-icon")?.children).toHaveLength(0);
    cleanup();
    const onClick = vi.fn();
    const drawn = render(() => <SourceIcon kind="lfo" size="1em" onClick={onClick} />);
    const svg = drawn.container.querySelector("svg")!;
    expect(svg.getAttribute("height")).toBe("1em");
    fireEvent.click(svg);
    expect(onClick).toHaveBeenCalledOnce();
  });
});

describe("source marks", () => {
  it("draws a tile shaped by origin, coloured by kind, with its icon scaled", () => {
    const { container } = render(() => <SourceTile kind="integer_input" origin="input" size={20} />);
    const tile = container.querySelector<HTMLElement>(".source-tile")!;
    expect([...tile.classList]).toEqual(["source-tile", "source-mark-input"]);
    expect(tile.getAttribute("aria-hidden")).toBe("true");
    expect([tile.style.width, tile.style.color]).toEqual(["20px", "var(--scalar-integer-color)"]);
    expect(tile.querySelector("svg")?.getAttribute("width")).toBe("14");
  });

  it("draws a chip with its glyph only when the source has a kind", () => {
    const { container } = render(() => (
      <>
        <SourceChip origin="modulator" kind="lfo" name="LFO 1" />
        <SourceChip origin="input" kind={undefined} name="a missing input" />
      </>
    ));
    const [lfo, missing] = [...container.querySelectorAll<HTMLElement>(".source-chip")];
    expect(lfo!.classList.contains("source-mark-modulator")).toBe(true);
    expect(lfo!.querySelector<HTMLElement>(".source-chip-glyph")?.style.color).toBe("var(--scalar-decimal-color)");
    expect(lfo!.querySelector("svg")?.getAttribute("width")).toBe("13");
    expect(missing!.querySelector(".source-chip-glyph")).toBeNull();
    expect(missing!.querySelector(".source-chip-name")?.textContent).toBe("a missing input");
  });
});
