import { Route, Router } from "@solidjs/router";
import { cleanup, fireEvent, render, screen, within } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PopupMenuRoot } from "../../../src/controls/popup_menu";
import { ProjectWindow } from "../../../src/project/project_window";
import type { LoadFailure } from "../../../src/vocabulary/load_failures";
import { clipState, documentView } from "../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../support/fake_backend";
import { installContexts, uninstallContexts } from "../../../src/stores/document/context_registry";
import { tempoContext } from "../../support/clip_harness";
import { followProjectTree } from "../../support/fake_project_tree";
import { projectWindowAnswers, type ProjectWindowParts } from "../../support/project_window_answers";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  history.replaceState(null, "", `/project/${fakeProjectId}`);
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const song = documentView({
  clips: { a: clipState({ clip: { name: "Kick" } }), b: clipState({ clip: { name: "Snare" } }) },
});
const missingAsset = {
  severity: "warning" as const,
  location: { type: "clip", clip: "a" },
  kind: { type: "missing_asset", clip: "a", asset: "x" },
};
const failure: LoadFailure = { asset: "x", path: "drums/kick.wav", cause: { type: "missing" }, clips: ["b", "a"] };

async function openWindow(parts: ProjectWindowParts = {}) {
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ document: song, ...parts }))) {
    fake.onQuery(kind, reply);
  }
  fake.onCommand("audio_engine.trigger_clip", ok(null));
  render(() => (
    <>
      <Router>
        <Route path="/project/:project_id" component={ProjectWindow} />
      </Router>
      <PopupMenuRoot />
    </>
  ));
  return vi.waitFor(() => screen.getByRole("button", { name: /problems panel$/ }), { timeout: 10_000 });
}

const sentTriggers = () => fake.requestsOf("audio_engine.trigger_clip").map((sent) => sent.request);

describe("the toolbar", () => {
  it("counts diagnostics and load failures and toggles the problems panel", async () => {
    const button = await openWindow({ diagnostics: [missingAsset], loadFailures: [failure] });
    await vi.waitFor(() => expect(button.querySelector(".toolbar-problems-count")?.textContent).toBe("2"));
    expect(button.getAttribute("title")).toBe("Problems");
    expect(button.getAttribute("aria-pressed")).toBe("false");
    expect(document.querySelector(".problems-panel")).toBeNull();

    fireEvent.click(button);
    expect(button.getAttribute("aria-label")).toBe("Hide problems panel");
    expect(button.getAttribute("aria-pressed")).toBe("true");
    expect(button.classList.contains("active")).toBe(true);
    expect(document.querySelector(".project")?.classList.contains("has-problems")).toBe(true);
    expect(document.querySelector(".problems-header")?.textContent).toBe("Problems (2)");

    fireEvent.click(button);
    expect(button.getAttribute("aria-label")).toBe("Show problems panel");
    expect(document.querySelector(".problems-panel")).toBeNull();
    expect(document.querySelector(".project")?.classList.contains("has-problems")).toBe(false);
  });

  it("places the channel chip first on the left and the audio status panel in the centre", async () => {
    await openWindow();
    await vi.waitFor(() => expect(document.querySelector(".toolbar-left .channel-chip")?.textContent).toBe("dev"));
    expect(document.querySelector(".toolbar-left")?.firstElementChild?.classList.contains("channel-chip")).toBe(true);
    expect(document.querySelector(".toolbar-center .audio-status-panel")).not.toBeNull();
  });

  it("shows no count without problems, and the panel says so", async () => {
    const button = await openWindow();
    expect(button.querySelector(".toolbar-problems-count")).toBeNull();
    fireEvent.click(button);
    expect(document.querySelector(".problems-header")?.textContent).toBe("Problems (0)");
    expect(document.querySelector(".problems-empty")?.textContent).toBe("No problems");
    expect(document.querySelector(".problems-list")).toBeNull();
  });

  it("toggles the modulation panel, which stays mounted while closed", async () => {
    await openWindow();
    const button = screen.getByRole("button", { name: "Show modulation panel" });
    const column = document.querySelector(".panel-layout-modulation");
    expect(button.getAttribute("title")).toBe("Show Modulation Panel");
    expect(screen.queryByRole("separator", { name: "Resize the modulation panel" })).toBeNull();
    fireEvent.click(button);
    expect(button.getAttribute("aria-label")).toBe("Hide modulation panel");
    expect(button.getAttribute("title")).toBe("Hide Modulation Panel");
    expect(button.getAttribute("aria-pressed")).toBe("true");
    expect(column?.classList.contains("panel-layout-modulation-open")).toBe(true);
    expect(screen.getByRole("separator", { name: "Resize the modulation panel" })).not.toBeNull();
    fireEvent.click(button);
    expect(document.querySelector(".panel-layout-modulation")).toBe(column);
    expect(column?.classList.contains("panel-layout-modulation-open")).toBe(false);
  });

  it("opens a new feedback message in the mail program", async () => {
    await openWindow();
    const button = screen.getByRole("button", { name: "Send feedback" });
    expect(button.getAttribute("title")).toBe("Send Feedback");
    fireEvent.click(button);
    // The address itself is a build setting.
    await vi.waitFor(() =>
      expect(fake.openedAddresses).toEqual([expect.stringMatching(/^mailto:[^?]*\?subject=Corvane%20Feedback$/)]),
    );
  });

  it("logs a feedback address the system refuses", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    fake.onService("open_external", () => Promise.reject("no mail program"));
    await openWindow();
    fireEvent.click(screen.getByRole("button", { name: "Send feedback" }));
    await vi.waitFor(() => expect(errors).toHaveBeenCalledWith("Could not send feedback:", "no mail program"));
  });
});

describe("the problems panel", () => {
  async function openPanel() {
    fireEvent.click(await openWindow({ diagnostics: [missingAsset], loadFailures: [failure] }));
    return vi.waitFor(() => {
      const items = screen.getAllByRole("button").filter((item) => item.classList.contains("problems-item"));
      expect(items).toHaveLength(2);
      return items;
    });
  }

  it("lists diagnostics, then load failures, with their severity", async () => {
    const items = await openPanel();
    expect(items.map((item) => [item.querySelector(".problems-dot")?.className, item.textContent])).toEqual([
      ["problems-dot warning", "Kick references a missing asset"],
      ["problems-dot error", "Kick and Snare play silence: drums/kick.wav is missing from the project's assets folder"],
    ]);
  });

  // The Space key (which plays the selected clip) shows the selection.
  // A key's default is prevented (`fireEvent` answers false), so Space neither scrolls the list nor reaches
  // the window's own Space key.
  it.each([
    ["a click", (item: HTMLElement) => fireEvent.click(item), true],
    ["Enter", (item: HTMLElement) => fireEvent.keyDown(item, { key: "Enter" }), false],
    ["Space", (item: HTMLElement) => fireEvent.keyDown(item, { key: " " }), false],
  ])("selects the first clip of a load failure on %s", async (_, choose, notPrevented) => {
    const [, failed] = await openPanel();
    expect(choose(failed!)).toBe(notPrevented);
    expect(sentTriggers()).toEqual([]);
    fireEvent.keyDown(window, { key: " " });
    await vi.waitFor(() =>
      expect(sentTriggers()).toEqual([{ scope: "audio_engine", command: { action: "trigger_clip", clip: "b" } }]),
    );
  });

  it("copies a problem's message from its context menu", async () => {
    const [diagnostic] = await openPanel();
    fireEvent.contextMenu(diagnostic!);
    fireEvent.click(within(document.body).getByRole("menuitem", { name: "Copy" }));
    await vi.waitFor(() => expect(fake.clipboardText).toBe("Kick references a missing asset"));
  });
});

describe("the clip column", () => {
  // The window installs the back end's contexts as it starts, which this test leaves out; jsdom measures nothing.
  beforeEach(() => {
    installContexts([tempoContext]);
    vi.stubGlobal(
      "ResizeObserver",
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
  });
  afterEach(() => {
    uninstallContexts();
    vi.unstubAllGlobals();
  });

  const explorerRow = (label: string) =>
    vi.waitFor(() => {
      const found = [...document.querySelectorAll<HTMLElement>(".tree-row")].find(
        (element) => element.querySelector(".tree-row-label")?.textContent === label,
      );
      if (!found) throw new Error(`no row ${label}`);
      return found;
    });
  const column = () => document.querySelector(".panel-layout-clip .panel.clip")!;

  it("shows the clip selected in the explorer, and its mixer by Ctrl+Tab", async () => {
    await openWindow();
    // The explorer selects the first clip as the window opens.
    await vi.waitFor(() => expect(column().querySelector(".clip-header-name")?.textContent).toBe("Kick"));
    fireEvent.click(await explorerRow("Snare"));
    await vi.waitFor(() => expect(column().querySelector(".clip-header-name")?.textContent).toBe("Snare"));
    expect(column().querySelector(".core-editor")).not.toBeNull();
    fireEvent.keyDown(window, { key: "Tab", ctrlKey: true });
    await vi.waitFor(() => expect(column().querySelector(".mixer")).not.toBeNull());
    expect(screen.getByRole("tab", { name: "Mixer" }).getAttribute("aria-selected")).toBe("true");
    fireEvent.click(screen.getByRole("tab", { name: "Editor" }));
    await vi.waitFor(() => expect(column().querySelector(".core-editor")).not.toBeNull());
  });

  it("welcomes a project without clips, and selects the clip it creates", async () => {
    const empty = documentView();
    followProjectTree(fake, empty);
    await openWindow({ document: empty });
    const welcome = await vi.waitFor(() => {
      const found = column().querySelector<HTMLElement>(".welcome");
      if (!found) throw new Error("no welcome view");
      return found;
    });
    fireEvent.click(within(welcome).getByRole("button", { name: /Stack/ }));
    await vi.waitFor(() => expect(column().querySelector(".clip-header-name")?.textContent).toBe("Stack"));
  });
});
