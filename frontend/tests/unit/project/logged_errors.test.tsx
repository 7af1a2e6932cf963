import { createRoot } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LoggedError, LoggedErrors } from "../../../src/backend/protocol/events";
import { createLoggedErrorsStore, type useLoggedErrors as useWindowLog } from "../../../src/project/logged_errors";
import { installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";
import { loggedError } from "../../support/logged_error_builder";

const log = (revision: number, entries: LoggedError[]): LoggedErrors => ({ revision, entries });

describe("the logged-errors store", () => {
  it("takes a payload of the same or a newer revision and ignores an older one", () => {
    const store = createRoot(() => createLoggedErrorsStore());
    store.apply(log(6, [loggedError(1)]));
    store.apply(log(5, [loggedError(2)]));
    expect(store.state.entries.map((entry) => entry.id)).toEqual([1]);
    store.apply(log(6, [loggedError(3)]));
    expect(store.state).toEqual(log(6, [loggedError(3)]));
  });

  it("keeps the identity of entries present in both payloads and updates them", () => {
    const store = createRoot(() => createLoggedErrorsStore());
    store.apply(log(1, [loggedError(1), loggedError(2)]));
    const [first, second] = store.state.entries;
    store.apply(log(2, [loggedError(2, { count: 3 }), loggedError(4)]));
    expect(store.state.entries[0]).toBe(second);
    expect(store.state.entries[0]?.count).toBe(3);
    expect(store.state.entries).not.toContain(first);
    expect(store.state.entries.map((entry) => entry.id)).toEqual([2, 4]);
  });
});

describe("useLoggedErrors", () => {
  // The store is the window's, made by the first call: each case is a new window, with modules of its own.
  let fake: FakeBackend;
  let useLoggedErrors: typeof useWindowLog;
  beforeEach(async () => {
    fake = installFakeBackend();
    vi.resetModules();
    ({ useLoggedErrors } = await import("../../../src/project/logged_errors"));
  });
  afterEach(() => uninstallFakeBackend());

  it("subscribes before it fetches, so a late answer to the fetch doesn't undo a newer event", async () => {
    let answer: (value: LoggedErrors) => void = () => {};
    fake.onInvoke("logged_errors", () => new Promise((resolve) => (answer = resolve)));
    const state = useLoggedErrors();
    expect(fake.listenerCount("errors_changed")).toBe(1);
    fake.emit("errors_changed", log(6, [loggedError(2)]));
    answer(log(5, [loggedError(1)]));
    await vi.waitFor(() => expect(fake.operations.some((call) => call.op === "invoke")).toBe(true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(state.entries.map((entry) => entry.id)).toEqual([2]);
    // Later calls share the window's one store.
    expect(useLoggedErrors()).toBe(state);
    expect(fake.listenerCount("errors_changed")).toBe(1);
  });

  it("logs a malformed event and keeps what it had", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const state = useLoggedErrors();
    fake.emit("errors_changed", log(6, [loggedError(2)]));
    fake.emit("errors_changed", { revision: "seven" });
    expect(state.entries.map((entry) => entry.id)).toEqual([2]);
    expect(errors).toHaveBeenCalledWith(expect.stringMatching(/^Ignoring a malformed error log/));
    errors.mockRestore();
  });
});
