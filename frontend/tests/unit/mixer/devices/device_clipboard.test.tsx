import { cleanup } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { ClipboardContent } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import type { MenuItemSpec } from "../../../../src/controls/popup_menu";
import {
  createDeviceClipboard,
  deviceClipboardItems,
  type DeviceClipboard,
} from "../../../../src/mixer/devices/device_clipboard";
import { channel, clipState, device, quantityParam } from "../../../support/document_builder";
import {
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../../support/window_harness";

let fake: FakeBackend;
let afterCut: Mock<(channel: string) => void>;
let afterPaste: Mock<(channel: string, step: string) => void>;

beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  afterCut = vi.fn<(channel: string) => void>();
  afterPaste = vi.fn<(channel: string, step: string) => void>();
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const steps = ["s1", "s2", "s3", "s4", "s5"];

async function open(): Promise<DeviceClipboard> {
  let clipboard: DeviceClipboard | undefined;
  const clips = {
    c: clipState({
      mixer: { channels: ["main"], outputs: ["main"] },
      channels: { main: channel("Main", undefined, steps.map((step) => device(step, [quantityParam("gain")]))) },
    }),
  };
  renderInWindow(
    fake,
    () => {
      clipboard = createDeviceClipboard(() => "c", { afterCut, afterPaste });
      return null;
    },
    { clips },
  );
  await vi.waitFor(() => expect(clipboard).toBeDefined());
  return clipboard!;
}

function describeAs(content: ClipboardContent) {
  fake.onQuery("project.clipboard_content", ok({ type: "clipboard_content", content }));
}

const queriesOf = (kind: string) => fake.requestsOf(kind).map((sent) => (sent.request as { query: unknown }).query);
const warnings = () => fake.dialogs.map((dialog) => dialog.args);

describe("copy and cut", () => {
  it("copies the step's text from the back end to the system clipboard", async () => {
    fake.onQuery("project.copy_devices", ok({ type: "clipboard_text", text: "devices v14" }));
    const clipboard = await open();
    await clipboard.copy("main", "s2");
    expect(queriesOf("project.copy_devices")).toEqual([
      { action: "copy_devices", clip: "c", channel: "main", steps: ["s2"] },
    ]);
    expect(fake.clipboardText).toBe("devices v14");
  });

  it("removes the step in a labelled group after copying it, then tells the rack", async () => {
    fake.onQuery("project.copy_devices", ok({ type: "clipboard_text", text: "devices v14" }));
    createEditAnswers(fake).accept("project.transaction");
    const clipboard = await open();
    await clipboard.cut("main", "s3");
    expect(fake.clipboardText).toBe("devices v14");
    expect(projectMutations(fake, "project.transaction")).toEqual([
      {
        action: "transaction",
        description: "Cut Device",
        mutations: [{ action: "mixer_remove_step", clip: "c", channel: "main", step: "s3" }],
      },
    ]);
    expect(afterCut).toHaveBeenCalledWith("main");
  });

  it("removes nothing when the copy fails", async () => {
    fake.onQuery("project.copy_devices", refused({ kind: "unknown_step", message: "No such step." }));
    createEditAnswers(fake).accept("project.transaction");
    fake.clipboardText = "before";
    const clipboard = await open();
    await expect(clipboard.cut("main", "s3")).rejects.toThrow();
    expect(fake.requestsOf("project.transaction")).toEqual([]);
    expect(fake.clipboardText).toBe("before");
    expect(afterCut).not.toHaveBeenCalled();
  });
});

describe("paste", () => {
  it.each<{ content: ClipboardContent; warning: string }>([
    {
      content: { type: "other_format", format: 13, supported: 14 },
      warning:
        "The clipboard holds content from a Vessik version that stores projects in format 13; this one uses " +
        "format 14. Copy and paste between the same Vessik version.",
    },
    {
      content: { type: "unreadable", reason: "line 2: unknown device kind" },
      warning: "The clipboard holds Corvane content that could not be read: line 2: unknown device kind",
    },
    {
      content: { type: "devices", kinds: ["gain"], refusal: "A stereo device can't go into a mono channel." },
      warning: "A stereo device can't go into a mono channel.",
    },
  ])("warns and changes nothing for $content.type", async ({ content, warning }) => {
    describeAs(content);
    const clipboard = await open();
    await clipboard.paste("main", null);
    await settle();
    expect(warnings()).toEqual([{ message: warning, title: "Can't Paste", kind: "warning", buttons: "ok" }]);
    expect(fake.requestsOf("project.mixer_paste_devices")).toEqual([]);
  });

  it("does nothing for foreign text", async () => {
    describeAs({ type: "foreign" });
    fake.clipboardText = "hello";
    const clipboard = await open();
    await clipboard.paste("main", "s1");
    await settle();
    expect(queriesOf("project.clipboard_content")).toEqual([
      { action: "clipboard_content", clip: "c", channel: "main", after: "s1", text: "hello" },
    ]);
    expect(fake.dialogs).toEqual([]);
    expect(fake.requestsOf("project.mixer_paste_devices")).toEqual([]);
  });

  it("pastes after the step, one new step per device, and selects the last new one", async () => {
    describeAs({ type: "devices", kinds: ["gain", "compressor"], refusal: null });
    createEditAnswers(fake).accept("project.mixer_paste_devices");
    fake.clipboardText = "devices v14";
    const clipboard = await open();
    await clipboard.paste("main", "s3");
    const [pasted] = projectMutations(fake, "project.mixer_paste_devices") as Extract<
      ProjectMutation,
      { action: "mixer_paste_devices" }
    >[];
    expect(pasted).toMatchObject({ clip: "c", channel: "main", after: "s3", text: "devices v14" });
    expect(pasted!.steps).toHaveLength(2);
    expect(new Set([...pasted!.steps, ...steps]).size).toBe(7);
    expect(afterPaste).toHaveBeenCalledWith("main", pasted!.steps[1]);
  });

  it("shows a refused paste's message as a warning", async () => {
    describeAs({ type: "devices", kinds: ["gain"], refusal: null });
    fake.onMutation("project.mixer_paste_devices", refused({ message: "The channel is full." }));
    const clipboard = await open();
    await clipboard.paste("main", null);
    await settle();
    expect(warnings()).toEqual([
      { message: "The channel is full.", title: "Can't Paste", kind: "warning", buttons: "ok" },
    ]);
    expect(afterPaste).not.toHaveBeenCalled();
  });

  it("reads an unreadable clipboard as empty text", async () => {
    describeAs({ type: "foreign" });
    fake.onService("clipboard.read_text", () => {
      throw "no clipboard";
    });
    const clipboard = await open();
    await clipboard.paste("main", null);
    expect(queriesOf("project.clipboard_content")).toMatchObject([{ text: "" }]);
  });
});

describe("paste entry", () => {
  it.each<{ content: ClipboardContent; text: string | undefined }>([
    { content: { type: "foreign" }, text: undefined },
    { content: { type: "devices", kinds: ["compressor"], refusal: null }, text: "Paste Compressor" },
    { content: { type: "devices", kinds: ["gain", "filter"], refusal: null }, text: "Paste 2 Devices" },
    { content: { type: "devices", kinds: [], refusal: null }, text: "Paste 0 Devices" },
    { content: { type: "other_format", format: 13, supported: 14 }, text: "Paste" },
    { content: { type: "unreadable", reason: "bad" }, text: "Paste" },
  ])("names $content.type content $text", async ({ content, text }) => {
    describeAs(content);
    const clipboard = await open();
    const item = await clipboard.pasteItem("main", null);
    expect(item?.text).toBe(text);
    expect(item?.disabled).toBeUndefined();
  });

  it("is disabled with the refusal as its tooltip", async () => {
    describeAs({ type: "devices", kinds: ["gain"], refusal: "Not here." });
    const clipboard = await open();
    expect(await clipboard.pasteItem("main", null)).toMatchObject({
      text: "Paste Gain",
      disabled: true,
      title: "Not here.",
    });
  });

  it("pastes the text read when it was built", async () => {
    describeAs({ type: "devices", kinds: ["gain"], refusal: null });
    createEditAnswers(fake).accept("project.mixer_paste_devices");
    fake.clipboardText = "devices v14";
    const clipboard = await open();
    const item = await clipboard.pasteItem("main", "s5");
    fake.clipboardText = "something else";
    await item!.action();
    expect(projectMutations(fake, "project.mixer_paste_devices")).toMatchObject([{ after: "s5", text: "devices v14" }]);
  });

  it("logs a failed description and offers a plain entry", async () => {
    fake.onQuery("project.clipboard_content", refused({ kind: "unknown_channel", message: "No such channel." }));
    const clipboard = await open();
    expect(await clipboard.pasteItem("main", null)).toMatchObject({ type: "item", text: "Paste" });
    expect(console.error).toHaveBeenCalledWith(
      "Could not describe the clipboard for the Paste item:",
      expect.anything(),
    );
  });

  it("follows Cut and Copy in the block's entries, pasting after the block", async () => {
    describeAs({ type: "devices", kinds: ["gain"], refusal: null });
    const clipboard = await open();
    const items = await deviceClipboardItems(clipboard, "main", "s2");
    expect(items.map((item: MenuItemSpec) => (item.type === "item" ? item.text : item.type))).toEqual([
      "Cut",
      "Copy",
      "Paste Gain",
    ]);
    expect(queriesOf("project.clipboard_content")).toMatchObject([{ after: "s2" }]);
  });
});
