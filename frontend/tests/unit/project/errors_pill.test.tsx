import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterAll, afterEach, beforeAll, describe, expect, it, onTestFinished, vi } from "vitest";
import type { LoggedError } from "../../../src/backend/protocol/events";
import { ErrorsPill } from "../../../src/project/errors_pill";
import { installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";
import { loggedError } from "../../support/logged_error_builder";

// The window's one log lives for the whole file, so each case sends a newer revision.
let fake: FakeBackend;
let revision = 0;
beforeAll(() => {
  fake = installFakeBackend();
});
afterAll(() => uninstallFakeBackend());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function logged(entries: LoggedError[]): void {
  revision += 1;
  fake.loggedErrors = { revision, entries };
  fake.emit("errors_changed", fake.loggedErrors);
}

const pill = () => screen.queryByRole("button", { name: /errors?$/ });
const popover = () => screen.queryByRole("dialog", { name: "Logged errors" });

describe("ErrorsPill", () => {
  it.each([
    ["no entries", [], null],
    ["one entry", [loggedError(1)], "1 error"],
    ["three entries", [loggedError(1), loggedError(2), loggedError(3)], "3 errors"],
  ])("counts %s", async (_, entries, text) => {
    render(() => <ErrorsPill />);
    logged(entries);
    await vi.waitFor(() => expect(pill()?.textContent ?? null).toBe(text));
    if (text) expect(pill()?.getAttribute("title")).toBe("Errors the backend logged");
  });

  it("lists the entries newest first with their time, target, count, fields and title", async () => {
    render(() => <ErrorsPill />);
    logged([
      loggedError(1, { message: "older", last_at: "2026-03-01T09:05:01Z" }),
      loggedError(2, {
        message: "newer",
        count: 4,
        first_at: "2026-03-01T14:00:00Z",
        last_at: "2026-03-01T14:20:07.5Z",
        fields: [{ name: "device", value: "hw:0" }],
      }),
    ]);
    const button = await vi.waitFor(() => pill() ?? Promise.reject(new Error("no pill")));
    fireEvent.click(button);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    const rows = [...(popover()?.querySelectorAll(".errors-entry") ?? [])];
    expect(rows.map((row) => row.querySelector(".errors-entry-message")?.textContent)).toEqual(["newer", "older"]);
    const [newer, older] = rows;
    expect(newer?.querySelector(".errors-entry-meta")?.textContent).toBe("14:20:07vessik::engine×4");
    expect(newer?.getAttribute("title")).toBe("First 2026-03-01T14:00:00Z\nLast 2026-03-01T14:20:07.5Z");
    expect([...(newer?.querySelectorAll("dt, dd") ?? [])].map((cell) => cell.textContent)).toEqual(["device", "hw:0"]);
    expect(older?.querySelector(".errors-entry-count")).toBeNull();
    expect(older?.querySelector(".errors-entry-fields")).toBeNull();
    expect(older?.getAttribute("title")).toBe("2026-03-01T09:05:01Z");

    // A new payload updates the rows that stay rather than rebuilding them.
    logged([loggedError(1, { message: "older", count: 2 }), loggedError(3, { message: "newest" })]);
    const after = [...(popover()?.querySelectorAll(".errors-entry") ?? [])];
    expect(after.map((row) => row.querySelector(".errors-entry-message")?.textContent)).toEqual(["newest", "older"]);
    expect(after[1]).toBe(older);
    expect(older?.querySelector(".errors-entry-count")?.textContent).toBe("×2");
  });

  it("closes with Escape, a press outside and a second click, but not a press inside", async () => {
    render(() => <ErrorsPill />);
    logged([loggedError(1)]);
    const button = await vi.waitFor(() => pill() ?? Promise.reject(new Error("no pill")));
    const closes: [string, () => void][] = [
      ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
      ["a press outside", () => fireEvent.mouseDown(document.body)],
      ["a second click", () => fireEvent.click(button)],
    ];
    for (const [, close] of closes) {
      fireEvent.click(button);
      fireEvent.mouseDown(popover()!.querySelector(".errors-entry")!);
      fireEvent.mouseDown(button);
      expect(popover()).not.toBeNull();
      close();
      expect(popover()).toBeNull();
      expect(button.getAttribute("aria-expanded")).toBe("false");
    }
  });

  it("places the popover under the pill's left edge, again when the window is resized", async () => {
    render(() => <ErrorsPill />);
    logged([loggedError(1)]);
    const button = await vi.waitFor(() => pill() ?? Promise.reject(new Error("no pill")));
    let box = new DOMRect(40, 10, 90, 26);
    vi.spyOn(button, "getBoundingClientRect").mockImplementation(() => box);
    fireEvent.click(button);
    const placed = () => [popover()?.style.top, popover()?.style.left];
    expect(placed()).toEqual(["36px", "40px"]);
    box = new DOMRect(15, 20, 90, 26);
    fireEvent(window, new Event("resize"));
    expect(placed()).toEqual(["46px", "15px"]);
  });

  it("clears the log from the popover, which then closes with the pill", async () => {
    const earlier = fake.operations.length;
    render(() => <ErrorsPill />);
    logged([loggedError(1), loggedError(2)]);
    fireEvent.click(await vi.waitFor(() => pill() ?? Promise.reject(new Error("no pill"))));
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    await vi.waitFor(() => expect(pill()).toBeNull());
    expect(popover()).toBeNull();
    const operations = fake.operations.slice(earlier);
    expect(operations.filter((call) => JSON.stringify(call.args).includes("clear_logged_errors"))).toHaveLength(1);
    // Errors logged later show the pill again, closed.
    logged([loggedError(5)]);
    await vi.waitFor(() => expect(pill()?.getAttribute("aria-expanded")).toBe("false"));
    expect(popover()).toBeNull();
  });

  it("logs a failed clear and keeps what it showed", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    onTestFinished(fake.onInvoke("clear_logged_errors", () => Promise.reject("the log is locked")));
    render(() => <ErrorsPill />);
    logged([loggedError(7)]);
    fireEvent.click(await vi.waitFor(() => pill() ?? Promise.reject(new Error("no pill"))));
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    await vi.waitFor(() =>
      expect(errors).toHaveBeenCalledWith("Could not clear the logged errors:", "the log is locked"),
    );
    expect(pill()?.textContent).toBe("1 error");
    expect(popover()).not.toBeNull();
  });
});
