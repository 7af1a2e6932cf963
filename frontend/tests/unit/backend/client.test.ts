import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  backendCommands,
  clipboardContent,
  copyDevices,
  isAssetReadError,
  isUnknownEntityError,
  mutateProject,
  MutationFailed,
  QueryFailed,
  queryExpecting,
  sendMutation,
  sendQuery,
  sendVoiceParam,
} from "../../../src/backend/client";
import { queryErrorKinds, type QueryErrorKind } from "../../../src/backend/protocol/query_error";
import { Channel } from "../../../src/platform/channel";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../support/fake_backend";

const clip = "0b7d3c1e-9a4f-4e26-8d15-6c2f0a9b3e71";
const channel = "3e9a1f07-5c2d-4b88-a6e4-91d0c7b2f350";
const step = "c41f8e2a-07b9-4d63-9e15-2a8b5d0f7c94";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
});
afterEach(() => {
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

describe("queries", () => {
  it("resolves to the answer and rejects an error reply as QueryFailed keeping the error", async () => {
    fake.onQuery("project.path", ok({ type: "path", path: "/home/ada/Song.corvane" }));
    fake.onQuery("project.display_name", refused({ type: "unknown_project" }));

    expect(await sendQuery({ scope: "project", id: fakeProjectId, query: { action: "path" } })).toEqual({
      type: "path",
      path: "/home/ada/Song.corvane",
    });
    const failure = await sendQuery({ scope: "project", id: fakeProjectId, query: { action: "display_name" } }).catch(
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(QueryFailed);
    expect(failure).toMatchObject({
      name: "QueryFailed",
      message: 'query failed: {"type":"unknown_project"}',
      error: { type: "unknown_project" },
      kind: "unknown_project",
    });
  });

  it("names the expected and the received type when an answer is of another type", async () => {
    fake.onQuery("project.document", ok({ type: "path", path: null }));
    await expect(
      queryExpecting({ scope: "project", id: fakeProjectId, query: { action: "document" } }, "document"),
    ).rejects.toThrow(new Error("expected a document response, got path"));
  });

  it("rejects a query error that carries only a message as QueryFailed of no kind", async () => {
    const error = { message: "the path isn't valid UTF-8" };
    fake.onQuery("asset.audio_import", refused(error));
    const failure = await sendQuery({ scope: "asset", path: "/tmp/x", query: { action: "audio_import" } }).catch(
      (caught: unknown) => caught,
    );
    expect(failure).toBeInstanceOf(QueryFailed);
    expect(failure).toMatchObject({ message: `query failed: ${JSON.stringify(error)}`, kind: undefined });
    expect(isUnknownEntityError(failure)).toBe(false);
    expect(isAssetReadError(failure)).toBe(false);
  });

  const unknownEntityKinds = [
    "unknown_clip",
    "unknown_instance",
    "unknown_core_input",
    "unknown_input",
    "unknown_modulator",
    "unknown_channel",
    "unknown_step",
    "unknown_asset",
  ];
  const assetReadKinds = ["unreadable_asset", "asset_channel_out_of_range", "asset_frames_out_of_range"];
  it.each(queryErrorKinds.map((kind) => [kind, unknownEntityKinds.includes(kind), assetReadKinds.includes(kind)]))(
    "sorts the error kind %s: unknown entity %s, asset read %s",
    (kind, unknownEntity, assetRead) => {
      const error = new QueryFailed({ type: kind as QueryErrorKind } as QueryFailed["error"]);
      expect(isUnknownEntityError(error)).toBe(unknownEntity);
      expect(isAssetReadError(error)).toBe(assetRead);
    },
  );

  it("sorts no error that is not a QueryFailed", () => {
    const plain = Object.assign(new Error("unknown_clip"), { error: { type: "unknown_clip" } });
    expect(isUnknownEntityError(plain)).toBe(false);
    expect(isAssetReadError({ type: "unreadable_asset" })).toBe(false);
  });

  it("delivers the replies of concurrent requests to their own callers whatever their order", async () => {
    fake.onQuery("project.path", held);
    fake.onQuery("project.display_name", held);
    fake.onQuery("vessik_version", held);
    const path = sendQuery({ scope: "project", id: fakeProjectId, query: { action: "path" } });
    const name = sendQuery({ scope: "project", id: fakeProjectId, query: { action: "display_name" } });
    const version = sendQuery({ scope: "vessik_version" });
    await vi.waitFor(() => expect(fake.requests).toHaveLength(3));

    const [first, second, third] = fake.requests;
    third?.reply(ok({ type: "vessik_version", version: "0.22.0" }));
    first?.reply(ok({ type: "path", path: null }));
    second?.reply(ok({ type: "display_name", name: "Untitled" }));
    expect(await Promise.all([path, name, version])).toEqual([
      { type: "path", path: null },
      { type: "display_name", name: "Untitled" },
      { type: "vessik_version", version: "0.22.0" },
    ]);
  });

  it("rejects the request when the shell refuses the invoke, and when the reply is no reply envelope", async () => {
    fake.onInvoke("query", () => {
      throw "invalid type: string \"x\", expected internally tagged enum Query";
    });
    await expect(sendQuery({ scope: "settings" })).rejects.toBe(
      'invalid type: string "x", expected internally tagged enum Query',
    );
    // The refused request's channel will get no reply; it is not kept.
    expect(fake.openChannels).toBe(0);

    fake = installFakeBackend();
    fake.onQuery("settings", ok({ type: "settings" }));
    fake.onQuery("contexts", { status: "done" } as never);
    fake.onQuery("recents", ok(["recents"]));
    await expect(sendQuery({ scope: "settings" })).resolves.toEqual({ type: "settings" });
    await expect(sendQuery({ scope: "contexts" })).rejects.toThrow(/^malformed reply from the back end/);
    await expect(sendQuery({ scope: "recents" })).rejects.toThrow(/^malformed query answer from the back end/);
    expect(fake.openChannels).toBe(0);
  });

  it("rejects every request at once when the page runs without the shell", async () => {
    uninstallFakeBackend();
    await expect(sendQuery({ scope: "settings" })).rejects.toThrow(/script interface is missing/);
  });
});

describe("mutations", () => {
  it("sends a project mutation with its project and returns the change and revision", async () => {
    fake.onMutation("project.clip_rename", ok({ changed: true, revision: 7 }));
    expect(await mutateProject(fakeProjectId, { action: "clip_rename", clip, name: "Kick" })).toEqual({
      changed: true,
      revision: 7,
    });
    expect(fake.requests[0]?.request).toEqual({
      scope: "project",
      id: fakeProjectId,
      mutation: { action: "clip_rename", clip, name: "Kick" },
    });
  });

  it("rejects a refused project mutation as MutationFailed with the back end's sentence", async () => {
    fake.onMutation("project.undo", refused({ message: "There is nothing to undo" }));
    const failure = await mutateProject(fakeProjectId, { action: "undo" }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(MutationFailed);
    expect(failure).toMatchObject({
      name: "MutationFailed",
      message: "mutation failed: There is nothing to undo",
      error: { message: "There is nothing to undo" },
    });
  });

  it("rejects a project mutation whose reply reports no revision", async () => {
    fake.onMutation("project.redo", ok({ changed: false, revision: null }));
    await expect(mutateProject(fakeProjectId, { action: "redo" })).rejects.toThrow(
      new Error("A project mutation reported no revision"),
    );
  });

  it("hands other mutations' replies to the caller unchanged, refusals included", async () => {
    fake.onMutation("workspace.open_project", refused({ message: "No project folder at /tmp/x" }));
    fake.onMutation("settings.set_buffer_size", ok({ changed: true, revision: null }));
    expect(await sendMutation({ scope: "workspace", mutation: { action: "open_project", path: "/tmp/x" } })).toEqual({
      status: "error",
      error: { message: "No project folder at /tmp/x" },
    });
    expect(await sendMutation({ scope: "settings", mutation: { action: "set_buffer_size", size: null } })).toEqual({
      status: "ok",
      data: { changed: true, revision: null },
    });
  });
});

describe("device clipboard and commands", () => {
  it("reads the device clipboard text and a clipboard's content from their answers", async () => {
    fake.onQuery("project.copy_devices", ok({ type: "clipboard_text", text: "devices v14" }));
    fake.onQuery("project.clipboard_content", ok({ type: "clipboard_content", content: { type: "foreign" } }));
    expect(await copyDevices(fakeProjectId, clip, channel, [step])).toBe("devices v14");
    expect(await clipboardContent(fakeProjectId, clip, channel, null, "hello")).toEqual({ type: "foreign" });
  });

  it("lets a refused command pass silently", async () => {
    fake.onCommand("audio_engine.set_voice_param", refused({ message: "The audio engine is not active" }));
    await expect(sendVoiceParam(3, 0, { type: "decimal", value: 0.5 })).resolves.toBeUndefined();
    expect(fake.requestsOf("audio_engine.set_voice_param")).toHaveLength(1);
  });

  it("turns a log folder the system cannot show into an error reply, passing script errors on", async () => {
    expect(await backendCommands.showLogFolder()).toEqual({ status: "ok", data: null });

    fake.onInvoke("show_log_folder", () => {
      throw "No such file or directory (os error 2)";
    });
    expect(await backendCommands.showLogFolder()).toEqual({
      status: "error",
      error: "No such file or directory (os error 2)",
    });

    fake.onInvoke("show_log_folder", () => {
      throw new TypeError("not a function");
    });
    await expect(backendCommands.showLogFolder()).rejects.toThrow(TypeError);
  });

  it("subscribes a channel to the project's process snapshots and acknowledges them", async () => {
    const snapshots: unknown[] = [];
    await backendCommands.subscribeProcess(fakeProjectId, Channel.stream((snapshot) => snapshots.push(snapshot)));
    fake.sendProcessSnapshot(fakeProjectId, { sequence: 1, events: [], readings: [] });
    fake.sendProcessSnapshot(fakeProjectId, { sequence: 2, events: [], readings: [] });
    await backendCommands.acknowledgeProcess(2);

    expect(snapshots).toEqual([
      { sequence: 1, events: [], readings: [] },
      { sequence: 2, events: [], readings: [] },
    ]);
    expect(fake.acknowledgedSequences).toEqual([2]);
  });

  it("reads the error log and rejects one of another shape", async () => {
    fake.loggedErrors = { revision: 3, entries: [] };
    expect(await backendCommands.loggedErrors()).toEqual({ revision: 3, entries: [] });
    fake.onInvoke("logged_errors", () => ({ entries: [] }));
    await expect(backendCommands.loggedErrors()).rejects.toThrow(/^malformed error log/);
  });
});

describe("cached queries", () => {
  // Each case starts from a fresh module, so that no cached answer of another case is reused.
  const cases = [
    ["vessikVersion", "vessik_version", { type: "vessik_version", version: "0.22.0" }, "0.22.0"],
    ["distributionChannel", "distribution_channel", { type: "distribution_channel", channel: null }, null],
  ] as const;

  beforeEach(() => {
    vi.resetModules();
  });

  it.each(cases)("%s sends one query for overlapping calls and keeps its answer", async (name, kind, answer, value) => {
    const client = await import("../../../src/backend/client");
    fake.onQuery(kind, held);
    const first = client[name]();
    const second = client[name]();
    await vi.waitFor(() => expect(fake.requestsOf(kind)).toHaveLength(1));
    fake.requestsOf(kind)[0]?.reply(ok(answer));
    expect(await Promise.all([first, second])).toEqual([value, value]);

    expect(await client[name]()).toBe(value);
    expect(fake.requestsOf(kind)).toHaveLength(1);
  });

  it.each(cases)("%s asks again after a failed query", async (name, kind, answer, value) => {
    const client = await import("../../../src/backend/client");
    fake.onQuery(kind, refused({ message: "not now" }));
    await expect(client[name]()).rejects.toBeInstanceOf(client.QueryFailed);

    fake.onQuery(kind, ok(answer));
    expect(await client[name]()).toBe(value);
    expect(fake.requestsOf(kind)).toHaveLength(2);
  });
});
