import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ClipColor } from "../../../../src/backend/protocol/values";
import { ClipSettings } from "../../../../src/project/inspector/clip_settings";
import { ColorPaletteGrid } from "../../../../src/project/inspector/color_palette_grid";
import { ContextsSection } from "../../../../src/project/inspector/contexts_section";
import { installContexts, uninstallContexts } from "../../../../src/stores/document/context_registry";
import { tempoContext } from "../../../support/clip_harness";
import { clipState, clipsUpdate } from "../../../support/document_builder";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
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

function kick(clip: Partial<ClipState["clip"]> = {}): ClipState {
  return clipState({ clip: { name: "Kick", description: "Low thump", color: { palette_index: 3 }, ...clip } });
}

function openSettings(clip: ClipState = kick()) {
  renderInWindow(fake, () => <ClipSettings id="kick" />, { clips: { kick: clip } });
  return screen.findByRole("textbox", { name: "Clip name" }) as Promise<HTMLInputElement>;
}

function edit(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  field.focus();
  fireEvent.input(field, { target: { value: text } });
  field.blur();
}

describe("ColorPaletteGrid", () => {
  it("names swatches by index without names and reports the one clicked", () => {
    const onChange = vi.fn();
    render(() => <ColorPaletteGrid size={3} value={1} colorCss={() => "rgb(1 2 3)"} onChange={onChange} />);
    const swatches = screen.getAllByRole("button");
    expect(swatches.map((swatch) => swatch.title)).toEqual(["Color 0", "Color 1", "Color 2"]);
    expect(swatches.map((swatch) => swatch.classList.contains("selected"))).toEqual([false, true, false]);
    fireEvent.click(swatches[2]!);
    expect(onChange).toHaveBeenCalledWith(2);
  });
});

describe("ClipSettings", () => {
  it("shows the clip's name, description, colour and public flag", async () => {
    const name = await openSettings();
    expect(name.value).toBe("Kick");
    expect(screen.getByRole<HTMLTextAreaElement>("textbox", { name: "Clip description" }).value).toBe("Low thump");
    const swatches = screen.getAllByRole("button");
    expect(swatches).toHaveLength(16);
    expect([swatches[0]!.title, swatches[15]!.title]).toEqual(["Red", "Pink"]);
    expect(screen.getByRole("button", { pressed: true }).title).toBe("Amber");
    expect(screen.getByRole<HTMLInputElement>("checkbox", { name: "Public" }).checked).toBe(false);
  });

  it.each([
    ["a clip without a palette index", {} as ClipColor],
    ["a clip whose index is no whole number", { palette_index: 2.5 }],
  ])("selects the first swatch for %s", async (_, color) => {
    await openSettings(kick({ color }));
    expect(screen.getByRole("button", { pressed: true }).title).toBe("Red");
  });

  it("names an unnamed clip by its kind and number in its folder", async () => {
    renderInWindow(fake, () => <ClipSettings id="second" />, {
      clips: { first: clipState(), second: clipState() },
    });
    const name = await screen.findByRole<HTMLInputElement>("textbox", { name: "Clip name" });
    expect(name.value).toBe("Notes 2");
  });

  it("sends each field's edit once", async () => {
    const edits = createEditAnswers(fake);
    for (const kind of ["clip_rename", "clip_set_description", "clip_set_color", "clip_set_public"]) {
      edits.accept(`project.${kind}`);
    }
    const name = await openSettings();
    // Leaving a field unchanged sends nothing.
    edit(name, "Kick");
    edit(name, "Kick 2");
    edit(screen.getByRole("textbox", { name: "Clip description" }), "Low thump, longer");
    fireEvent.click(screen.getByRole("button", { name: "Teal" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Public" }));
    await waitFor(() => expect(projectMutations(fake, "project.clip_set_public")).toHaveLength(1));

    expect(projectMutations(fake, "project.clip_rename")).toEqual([
      { action: "clip_rename", clip: "kick", name: "Kick 2" },
    ]);
    expect(projectMutations(fake, "project.clip_set_description")).toEqual([
      { action: "clip_set_description", clip: "kick", description: "Low thump, longer" },
    ]);
    expect(projectMutations(fake, "project.clip_set_color")).toEqual([
      { action: "clip_set_color", clip: "kick", color: { palette_index: 8 } },
    ]);
    expect(projectMutations(fake, "project.clip_set_public")).toEqual([
      { action: "clip_set_public", clip: "kick", public: true },
    ]);
  });

  it("gives an emptied name back to the clip's default", async () => {
    fake.onMutation("project.clip_rename", held);
    const name = await openSettings();
    edit(name, "  ");
    await waitFor(() => expect(projectMutations(fake, "project.clip_rename")).toHaveLength(1));
    expect(projectMutations(fake, "project.clip_rename")[0]).toMatchObject({ name: null });
  });

  it("puts a refused rename back", async () => {
    fake.onMutation("project.clip_rename", refused({ error: { type: "x" }, message: "No." }));
    const name = await openSettings();
    edit(name, "Snare");
    expect(name.value).toBe("Snare");
    await waitFor(() => expect(name.value).toBe("Kick"));
    expect(console.error).toHaveBeenCalled();
  });

  it("changes the description's placeholder as soon as the clip is public", async () => {
    createEditAnswers(fake).accept("project.clip_set_public", () =>
      clipsUpdate({ kick: kick({ public: true }) }),
    );
    await openSettings();
    const description = screen.getByRole("textbox", { name: "Clip description" });
    expect(description.getAttribute("placeholder")).toBe("Description");
    fireEvent.click(screen.getByRole("checkbox", { name: "Public" }));
    await waitFor(() =>
      expect(description.getAttribute("placeholder")).toBe("Description, visible outside the project"),
    );
    expect(screen.getByRole("textbox", { name: "Clip description" })).toBe(description);
  });
});

describe("ContextsSection", () => {
  function openSection(contexts: { needs: string[]; provides: string[] }) {
    fake.onQuery(
      "project.clip_contexts",
      ok({ type: "clip_contexts", contexts: [{ clip: "kick", ...contexts }] }),
    );
    return renderInWindow(fake, () => <ContextsSection clipId="kick" />, { clips: { kick: kick() } });
  }

  it("shows nothing for a clip that needs and provides no context", async () => {
    const { container } = openSection({ needs: [], provides: [] });
    await waitFor(() => expect(fake.requestsOf("project.clip_contexts")).toHaveLength(1));
    expect(container.querySelector(".contexts-section")).toBeNull();
  });

  it("shows a needed context as a hexagonal chip with its glyph and name", async () => {
    const { container } = openSection({ needs: ["tempo"], provides: [] });
    await screen.findByRole("heading", { name: "Contexts" });
    const labels = [...container.querySelectorAll(".contexts-section-label")].map((label) => label.textContent);
    expect(labels).toEqual(["Needs"]);
    const list = container.querySelector(".contexts-section-list")!;
    expect(list.getAttribute("title")).toBe(
      "Taken from whatever plays this clip: a timeline above it, or whatever triggers it from outside",
    );
    const chip = list.querySelector(".source-chip")!;
    expect(chip.classList.contains("source-mark-context")).toBe(true);
    expect(chip.querySelector(".source-chip-glyph svg")).not.toBeNull();
    expect(chip.textContent).toBe("Tempo");
  });

  it("lists provided contexts under their own label", async () => {
    const { container } = openSection({ needs: [], provides: ["tempo"] });
    await screen.findByRole("heading", { name: "Contexts" });
    expect(container.querySelector(".contexts-section-label")?.textContent).toBe("Provides");
    expect(container.querySelector(".contexts-section-list")?.getAttribute("title")).toBe(
      "Handed to everything this clip plays",
    );
  });

  it("follows the back end's changes of a clip's contexts", async () => {
    const { container } = openSection({ needs: ["tempo"], provides: [] });
    await screen.findByRole("heading", { name: "Contexts" });
    fake.emit("clip_contexts_changed", { project: fakeProjectId, contexts: [] });
    await waitFor(() => expect(container.querySelector(".contexts-section")).toBeNull());
  });
});
