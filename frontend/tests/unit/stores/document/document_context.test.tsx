import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { historyLabels } from "../../../../src/stores/document/derived_facts";
import { DocumentProvider, useDocument } from "../../../../src/stores/document/document_context";
import {
  clipState,
  clipsUpdate,
  documentAnswer,
  documentChanged,
  documentView,
} from "../../../support/document_builder";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

const factEvents = [
  "history_changed",
  "diagnostics_changed",
  "channel_upmixes_changed",
  "clip_contexts_changed",
  "clip_timings_changed",
  "failed_asset_scans_changed",
];
const loadText = "This window couldn't load the project.";
const reloadText = "This window couldn't reload the project, so what it shows may be out of date.";

function Probe() {
  const document = useDocument();
  return (
    <p data-testid="probe">
      {document.document.name}: {Object.keys(document.document.clips).join(",")}; {document.diagnostics.length}{" "}
      diagnostics; {document.channelUpmixes.length} upmixes; {[...document.clipContexts.keys()].join(",")};{" "}
      {Object.keys(document.clipTimings.tempi).join(",")}; {document.failedAssetScans.join(",")}
    </p>
  );
}

function renderProvider() {
  return render(() => (
    <DocumentProvider id={fakeProjectId}>
      <Probe />
    </DocumentProvider>
  ));
}

const probeText = () => screen.queryByTestId("probe")?.textContent;
const bannerText = () => document.querySelector(".reload-banner-text")?.textContent;
const retryButton = () => screen.getByRole("button") as HTMLButtonElement;

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

describe("DocumentProvider", () => {
  it("shows the load banner, its retrying state, then the document, and the reload text once one is held", async () => {
    fake.onQuery("project.document", refused({ type: "unknown_project" }));
    renderProvider();
    await vi.waitFor(() => expect(bannerText()).toBe(loadText));
    expect(screen.getByRole("alert")).toBeTruthy();
    expect(probeText()).toBeUndefined();
    expect(retryButton().textContent).toBe("Retry");

    fake.onQuery("project.document", held);
    fireEvent.click(retryButton());
    expect(retryButton().textContent).toBe("Retrying…");
    expect(retryButton().disabled).toBe(true);
    await vi.waitFor(() => expect(fake.requestsOf("project.document")).toHaveLength(2));
    fake.requestsOf("project.document")[1]!.reply(ok(documentAnswer(documentView({ clips: { a: clipState() } }), 5)));
    await vi.waitFor(() => expect(probeText()).toMatch(/^Song: a;/));
    expect(screen.queryByRole("alert")).toBeNull();

    // A gap reloads; that reload fails while the older document stays on screen.
    fake.onQuery("project.document", refused({ type: "unknown_project" }));
    fake.emit("document_changed", documentChanged(7, clipsUpdate({})));
    await vi.waitFor(() => expect(bannerText()).toBe(reloadText));
    expect(probeText()).toMatch(/^Song: a;/);
    expect(retryButton().disabled).toBe(false);
  });

  it("applies this project's updates and ignores another project's", async () => {
    fake.onQuery("project.document", ok(documentAnswer(documentView({ clips: { a: clipState() } }), 5)));
    renderProvider();
    await vi.waitFor(() => expect(probeText()).toMatch(/^Song: a;/));

    fake.emit("document_changed", documentChanged(6, clipsUpdate({ b: clipState() }), "another-project"));
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ a: null, c: clipState() })));
    await vi.waitFor(() => expect(probeText()).toMatch(/^Song: c;/));
    expect(fake.requestsOf("project.document")).toHaveLength(1);
  });

  it("lets an event beat its query's answer, drops an answer of the wrong type and uses the others", async () => {
    fake.onQuery("project.document", ok(documentAnswer(documentView(), 1)));
    fake.onQuery("project.history", held);
    fake.onQuery("project.diagnostics", ok({ type: "channel_upmixes", upmixes: [] }));
    const upmix = { clip: "a", channel: "m", from: "mono" };
    fake.onQuery("project.channel_upmixes", ok({ type: "channel_upmixes", upmixes: [upmix] }));
    const contexts = [{ clip: "a", needs: ["tempo"], provides: [] }];
    fake.onQuery("project.clip_contexts", ok({ type: "clip_contexts", contexts }));
    fake.onQuery("project.clip_timings", held);
    fake.onQuery("project.failed_asset_scans", ok({ type: "failed_asset_scans", assets: ["asset-1"] }));
    renderProvider();
    await vi.waitFor(() => expect(probeText()).toBe("Song: ; 0 diagnostics; 1 upmixes; a; ; asset-1"));
    // The document query and the six fact queries, each once.
    expect(fake.requests.map((sent) => sent.kind).sort()).toEqual([
      "project.channel_upmixes",
      "project.clip_contexts",
      "project.clip_timings",
      "project.diagnostics",
      "project.document",
      "project.failed_asset_scans",
      "project.history",
    ]);

    fake.emit("history_changed", { project: fakeProjectId, labels: { undo: "Rename Clip", redo: null } });
    const tempi = { t1: { min_bpm: 60, max_bpm: 60 } };
    fake.emit("clip_timings_changed", { project: fakeProjectId, timings: { clips: {}, timings: {}, tempi } });
    fake.requestsOf("project.history")[0]!.reply(ok({ type: "history", labels: { undo: null, redo: "Stale" } }));
    const staleTimings = { clips: {}, timings: {}, tempi: {} };
    fake.requestsOf("project.clip_timings")[0]!.reply(ok({ type: "clip_timings", timings: staleTimings }));
    await vi.waitFor(() => expect(probeText()).toBe("Song: ; 0 diagnostics; 1 upmixes; a; t1; asset-1"));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(historyLabels()).toEqual({ undo: "Rename Clip", redo: null });
    expect(probeText()).toBe("Song: ; 0 diagnostics; 1 upmixes; a; t1; asset-1");

    // Later events always replace the value.
    const diagnostic = { severity: "error", location: null, kind: "x" };
    fake.emit("diagnostics_changed", { project: fakeProjectId, diagnostics: [diagnostic] });
    fake.emit("failed_asset_scans_changed", { project: "another-project", assets: [] });
    expect(probeText()).toBe("Song: ; 1 diagnostics; 1 upmixes; a; t1; asset-1");
  });

  it("shows a diverged history as an error dialog and removes its listeners when removed", async () => {
    fake.onQuery("project.document", ok(documentAnswer(documentView(), 1)));
    const { unmount } = renderProvider();
    await vi.waitFor(() => expect(probeText()).toBeTruthy());
    const message = "The undo history no longer matches the project.";
    fake.emit("history_diverged", { project: fakeProjectId, message });
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]).toEqual({
      op: "dialog.message",
      args: {
        message,
        title: "Undo history cleared",
        kind: "error",
        buttons: "ok",
      },
    });

    unmount();
    for (const event of ["document_changed", "history_diverged", ...factEvents]) {
      expect(fake.listenerCount(event)).toBe(0);
    }
  });

  it("refuses useDocument outside a provider", () => {
    expect(() => render(() => <Probe />)).toThrow(new Error("useDocument must be used within <DocumentProvider>"));
  });
});
