import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChannelChip } from "../../../../src/project/toolbar/channel_chip";
import { UpdatePill } from "../../../../src/project/toolbar/update_pill";
import { installUpdater } from "../../../../src/platform/updater";
import { checkForUpdates, resetUpdateState } from "../../../../src/updates/updates";
import { installFakeBackend, ok, refused, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { fakeUpdater, release } from "../../../support/fake_updater";
import { settle } from "../../../support/window_harness";

// The release channel and version are asked once per run; here each test answers them afresh.
vi.mock("../../../../src/backend/client", async (importOriginal) => {
  const client = await importOriginal<typeof import("../../../../src/backend/client")>();
  return {
    ...client,
    distributionChannel: async () =>
      (await client.queryExpecting({ scope: "distribution_channel" }, "distribution_channel")).channel,
    vessikVersion: async () => (await client.queryExpecting({ scope: "vessik_version" }, "vessik_version")).version,
  };
});

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  resetUpdateState();
});
afterEach(() => {
  cleanup();
  installUpdater(null);
  uninstallFakeBackend();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const pill = () => document.querySelector(".update-pill");

describe("UpdatePill", () => {
  it("shows nothing idle, a busy note while downloading, then the ready pill", async () => {
    let downloaded: () => void = () => {};
    fakeUpdater({ download: () => new Promise<void>((resolve) => (downloaded = resolve)) });
    render(() => <UpdatePill />);
    expect(pill()).toBeNull();
    const checking = checkForUpdates({ manual: false });
    await vi.waitFor(() => expect(pill()?.classList.contains("update-pill-busy")).toBe(true));
    expect(pill()?.textContent).toBe("Downloading update…");
    expect(pill()?.getAttribute("aria-live")).toBe("polite");
    downloaded();
    await checking;
    const ready = screen.getByRole("button", { name: "Update ready" });
    expect(ready.getAttribute("title")).toBe("Update to 0.23.0 is ready");
    expect(ready.getAttribute("aria-haspopup")).toBe("dialog");
    expect(ready.classList.contains("update-pill-seen")).toBe(false);

    fireEvent.click(ready);
    expect(ready.classList.contains("update-pill-seen")).toBe(true);
    const dialog = screen.getByRole("dialog", { name: "Update available" });
    expect([...dialog.querySelectorAll(".update-chip")].map((chip) => chip.textContent)).toEqual(["0.22.0", "0.23.0"]);
    expect(dialog.querySelector(".update-modal-notes h2")?.textContent).toBe("Faster");
  });

  it("says so when the update has no notes", async () => {
    fakeUpdater({ check: async () => ({ ...release, body: null }) });
    render(() => <UpdatePill />);
    await checkForUpdates({ manual: false });
    fireEvent.click(screen.getByRole("button", { name: "Update ready" }));
    const notes = document.querySelector(".update-modal-notes");
    expect(notes?.classList.contains("update-modal-notes-empty")).toBe(true);
    expect(notes?.textContent).toBe("A new version is ready to install.");
  });

  it("pulses for 1200 ms after each check while ready, and clears its timer when it goes", async () => {
    vi.useFakeTimers();
    fakeUpdater();
    const { unmount } = render(() => <UpdatePill />);
    await checkForUpdates({ manual: false });
    const ready = screen.getByRole("button", { name: "Update ready" });
    const pulsing = () => ready.classList.contains("update-pill-pulse");
    expect(pulsing()).toBe(false);

    await checkForUpdates({ manual: true });
    expect(pulsing()).toBe(true);
    vi.advanceTimersByTime(500);
    await checkForUpdates({ manual: true });
    vi.advanceTimersByTime(1199);
    expect(pulsing()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(pulsing()).toBe(false);

    await checkForUpdates({ manual: true });
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("ChannelChip", () => {
  function answer(channel: string | null | Error) {
    fake.onQuery(
      "distribution_channel",
      channel instanceof Error
        ? refused({ message: channel.message })
        : ok({ type: "distribution_channel", channel }),
    );
    fake.onQuery("vessik_version", ok({ type: "vessik_version", version: "0.22.0" }));
  }

  it.each([
    ["beta", "beta", "Corvane Vessik 0.22.0 (beta)", false],
    [null, "dev", "Corvane Vessik 0.22.0", true],
  ] as const)("names the %s channel, with the version in its title", async (channel, text, title, dev) => {
    answer(channel);
    render(() => <ChannelChip />);
    const chip = await vi.waitFor(() => {
      const found = document.querySelector(".channel-chip");
      expect(found?.getAttribute("title")).toBe(title);
      return found;
    });
    expect(chip?.textContent).toBe(text);
    expect(chip?.classList.contains("channel-chip-dev")).toBe(dev);
  });

  it.each([
    ["stable", "stable", []],
    ["a failed query", new Error("no channel"), ["Distribution channel query failed:"]],
  ])("is hidden for %s", async (_name, channel, lines) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    answer(channel);
    render(() => <ChannelChip />);
    await vi.waitFor(() => expect(fake.requestsOf("distribution_channel")[0]?.replied).toBe(true));
    await settle();
    expect(document.querySelector(".channel-chip")).toBeNull();
    expect(logged.mock.calls.map((args) => args[0])).toEqual(lines);
  });
});
