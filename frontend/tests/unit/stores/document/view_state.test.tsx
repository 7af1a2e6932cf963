import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useViewState, ViewStateProvider } from "../../../../src/stores/document/view_state";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

function Probe() {
  const { viewState, setFolderExpansion } = useViewState();
  return (
    <div>
      <p data-testid="expanded">{Object.keys(viewState.expandedFolders).sort().join(",")}</p>
      <button type="button" onClick={() => void setFolderExpansion("f9", true)}>
        Expand
      </button>
    </div>
  );
}

function renderProvider() {
  return render(() => (
    <ViewStateProvider id={fakeProjectId}>
      <Probe />
    </ViewStateProvider>
  ));
}

const expanded = () => screen.queryByTestId("expanded")?.textContent;
const change = (folder: string, isExpanded: boolean, project = fakeProjectId) => ({
  project,
  change: { type: "folder_expansion_changed", folder, expanded: isExpanded },
});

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

describe("ViewStateProvider", () => {
  it("applies changes that came before the answer after it, in order, ignoring other projects and types", async () => {
    fake.onQuery("project.view_state", held);
    renderProvider();
    await vi.waitFor(() => expect(fake.requestsOf("project.view_state")).toHaveLength(1));
    fake.emit("view_changed", change("f1", false));
    fake.emit("view_changed", change("f3", true));
    fake.emit("view_changed", change("f4", true, "another-project"));
    fake.emit("view_changed", { project: fakeProjectId, change: { type: "something_else", folder: "f5" } });
    fake.emit("view_changed", change("f3", false));
    fake.emit("view_changed", change("f6", true));
    expect(expanded()).toBeUndefined();

    const answer = { type: "view_state", view_state: { expanded_folders: ["f1", "f2"] } };
    fake.requestsOf("project.view_state")[0]!.reply(ok(answer));
    await vi.waitFor(() => expect(expanded()).toBe("f2,f6"));

    fake.emit("view_changed", change("f7", true));
    expect(expanded()).toBe("f2,f6,f7");
  });

  it("sends a folder expansion as a mutation and changes only on the event", async () => {
    fake.onQuery("project.view_state", ok({ type: "view_state", view_state: { expanded_folders: [] } }));
    fake.onMutation("project.set_folder_expansion", ok({ changed: true, revision: 3 }));
    renderProvider();
    await vi.waitFor(() => expect(expanded()).toBe(""));

    fireEvent.click(screen.getByRole("button", { name: "Expand" }));
    await vi.waitFor(() => expect(fake.requestsOf("project.set_folder_expansion")).toHaveLength(1));
    expect(fake.requestsOf("project.set_folder_expansion")[0]!.request).toEqual({
      scope: "project",
      id: fakeProjectId,
      mutation: { action: "set_folder_expansion", folder: "f9", expanded: true },
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(expanded()).toBe("");
    fake.emit("view_changed", change("f9", true));
    expect(expanded()).toBe("f9");
  });

  it("shows the load banner when the query fails and asks again on Retry", async () => {
    fake.onQuery("project.view_state", refused({ type: "unknown_project" }));
    renderProvider();
    await vi.waitFor(() =>
      expect(document.querySelector(".reload-banner-text")?.textContent).toBe("This window couldn't load the project."),
    );
    fake.onQuery("project.view_state", ok({ type: "view_state", view_state: { expanded_folders: ["f1"] } }));
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await vi.waitFor(() => expect(expanded()).toBe("f1"));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(fake.requestsOf("project.view_state")).toHaveLength(2);
  });

  it("refuses useViewState outside a provider", () => {
    expect(() => render(() => <Probe />)).toThrow(new Error("useViewState must be used within <ViewStateProvider>"));
  });
});
