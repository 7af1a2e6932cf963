import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startWindow } from "../../src/app/window_start";
import { installFakeBackend, ok, refused, uninstallFakeBackend, type FakeBackend } from "../support/fake_backend";

let fake: FakeBackend;
let root: HTMLElement;

beforeEach(() => {
  fake = installFakeBackend({ label: "settings" });
  fake.onQuery("distribution_channel", ok({ type: "distribution_channel", channel: null }));
  fake.onQuery("recents", ok({ type: "recents", recents: [] }));
  fake.onQuery("examples", ok({ type: "examples", examples: [] }));
  root = document.createElement("div");
  document.body.replaceChildren(root);
  history.replaceState(null, "", "/settings");
});
afterEach(() => {
  document.body.replaceChildren();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

async function settle(): Promise<void> {
  for (let round = 0; round < 10; round++) await new Promise((resolve) => setTimeout(resolve, 0));
}

describe("window start", () => {
  it("mounts the application once the contexts are answered, with the page its address names", async () => {
    fake.onQuery("contexts", ok({ type: "contexts", contexts: [] }));
    await startWindow(root);
    await vi.waitFor(() => expect(root.querySelector(".app .settings-window")).not.toBeNull(), { timeout: 10_000 });
    await settle();
    expect(fake.menu?.map((menu) => menu.text)).toEqual(["File", "Edit", "View", "Help"]);
  });

  it.each([
    { name: "an error object", error: { message: "the back end is gone" }, text: "the back end is gone" },
    { name: "an error kind without a message", error: { type: "unknown_project" }, text: `{"type":"unknown_project"}` },
  ])("shows only why the window could not open for $name", async ({ error, text }) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    fake.onQuery("contexts", refused(error));
    await startWindow(root);
    await settle();
    expect(root.innerHTML).toBe(`<p>Vessik couldn't open this window: ${text}</p>`);
    expect(errors).toHaveBeenCalledWith("contexts query failed", expect.anything());
    expect(fake.menu).toBeNull();
    expect(fake.listenerCount("menu_action")).toBe(0);
  });
});
