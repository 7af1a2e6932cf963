import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installUpdater, type AvailableUpdate } from "../../../src/platform/updater";
import { checkForUpdates, installUpdate, resetUpdateState, updateState } from "../../../src/updates/updates";
import { installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";
import { fakeUpdater, release } from "../../support/fake_updater";

let fake: FakeBackend;
let logged: unknown[][];
beforeEach(() => {
  fake = installFakeBackend();
  logged = [];
  vi.spyOn(console, "error").mockImplementation((...args: unknown[]) => void logged.push(args));
  resetUpdateState();
});
afterEach(() => {
  installUpdater(null);
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const fields = () => ({
  status: updateState.status,
  currentVersion: updateState.currentVersion,
  stagedVersion: updateState.stagedVersion,
  notes: updateState.notes,
});
const dialogs = () => fake.dialogs.map(({ args }) => [args["kind"], args["title"], args["message"]]);
const consoleLines = () => logged.map((args) => args[0]);
const none = { currentVersion: null, stagedVersion: null, notes: null };
const staged = { currentVersion: "0.22.0", stagedVersion: "0.23.0", notes: "## Faster\n" };
const upToDate = ["info", "You're up to date", "You're running the latest version of Corvane Vessik."];
const cannotCheck = (message: string) => ["error", "Could not check for updates", message];
const rejecting = (error: unknown) => () => Promise.reject(error);

describe("checkForUpdates", () => {
  it.each<[string, boolean, Parameters<typeof fakeUpdater>[0], string[], object, unknown[][], string[]]>([
    [
      "a manual check finds nothing",
      true,
      { check: async () => null },
      ["check while checking"],
      { status: "idle", ...none },
      [upToDate],
      [],
    ],
    [
      "a quiet check finds nothing",
      false,
      { check: async () => null },
      ["check while checking"],
      { status: "idle", ...none },
      [],
      [],
    ],
    [
      "a check finds and downloads an update",
      false,
      {},
      ["check while checking", "download while downloading"],
      { status: "ready", ...staged },
      [],
      [],
    ],
    [
      "a manual check fails",
      true,
      { check: rejecting(new Error("The manifest is unreachable")) },
      ["check while checking"],
      { status: "error", ...none },
      [cannotCheck("The manifest is unreachable")],
      ["Update check failed:"],
    ],
    [
      "a quiet check fails",
      false,
      { check: rejecting(new Error("The manifest is unreachable")) },
      ["check while checking"],
      { status: "error", ...none },
      [],
      ["Update check failed:"],
    ],
    [
      "a manual download fails with a message",
      true,
      { download: rejecting({ message: "The signature does not match" }) },
      ["check while checking", "download while downloading"],
      { status: "error", ...none },
      [cannotCheck("The signature does not match")],
      ["Update check failed:"],
    ],
    [
      "a manual download fails with bare text",
      true,
      { download: rejecting("timed out") },
      ["check while checking", "download while downloading"],
      { status: "error", ...none },
      [cannotCheck("timed out")],
      ["Update check failed:"],
    ],
  ])("%s", async (_name, manual, behaviour, calls, state, shown, lines) => {
    const seen = fakeUpdater(behaviour);
    await checkForUpdates({ manual });
    await vi.waitFor(() => expect(dialogs()).toHaveLength(shown.length));
    expect(seen).toEqual(calls);
    expect(fields()).toEqual(state);
    expect(dialogs()).toEqual(shown);
    expect(consoleLines()).toEqual(lines);
  });

  it("ignores checks while checking and downloading, and pulses while ready", async () => {
    let found: (update: AvailableUpdate) => void = () => {};
    let downloaded: () => void = () => {};
    const seen = fakeUpdater({
      check: () => new Promise((resolve) => (found = resolve)),
      download: () => new Promise<void>((resolve) => (downloaded = resolve)),
    });
    const first = checkForUpdates({ manual: true });
    await checkForUpdates({ manual: true });
    found(release);
    await vi.waitFor(() => expect(updateState.status).toBe("downloading"));
    await checkForUpdates({ manual: false });
    downloaded();
    await first;
    expect(seen).toEqual(["check while checking", "download while downloading"]);
    expect(updateState.pulse).toBe(0);

    await checkForUpdates({ manual: true });
    await checkForUpdates({ manual: false });
    expect(updateState.pulse).toBe(2);
    expect(seen).toHaveLength(2);
    expect(fields()).toEqual({ status: "ready", ...staged });
    expect(fake.dialogs).toEqual([]);
  });

  it("checks again after a failure", async () => {
    fakeUpdater({ check: rejecting(new Error("offline")) });
    await checkForUpdates({ manual: false });
    const seen = fakeUpdater();
    await checkForUpdates({ manual: false });
    expect(seen).toEqual(["check while checking", "download while downloading"]);
    expect(updateState.status).toBe("ready");
  });
});

describe("installUpdate", () => {
  it("does nothing without a ready update", async () => {
    const seen = fakeUpdater({ check: async () => null });
    await checkForUpdates({ manual: false });
    await installUpdate();
    expect(seen).toEqual(["check while checking"]);
  });

  it("installs and restarts; a failure says why and stays ready for another try", async () => {
    let failing = true;
    const seen = fakeUpdater({
      install: () => (failing ? Promise.reject(new Error("The installer was refused")) : Promise.resolve()),
    });
    await checkForUpdates({ manual: false });
    await installUpdate();
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(dialogs()).toEqual([["error", "Could not install update", "The installer was refused"]]);
    expect(consoleLines()).toEqual(["Update install failed:"]);
    expect(fields()).toEqual({ status: "ready", ...staged });

    failing = false;
    await installUpdate();
    expect(seen.slice(2)).toEqual(["install while ready", "install while ready", "relaunch while ready"]);
  });
});
