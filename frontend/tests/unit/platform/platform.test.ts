import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Channel } from "../../../src/platform/channel";
import { readClipboardText, writeClipboardText } from "../../../src/platform/clipboard";
import { openDialog, saveDialog, showMessage } from "../../../src/platform/dialog";
import { onMenuAction, setAppMenu } from "../../../src/platform/menu";
import { openExternal } from "../../../src/platform/opener";
import { invokeCommand, listen, platform } from "../../../src/platform/shell";
import {
  createWindow,
  currentWindow,
  findWindow,
  onCloseRequested,
  onDragDrop,
  onFocusChanged,
  windowLabels,
  type CloseRequest,
  type DragDropEvent,
} from "../../../src/platform/window";
import { fakeProjectId, installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend({ otherWindows: ["settings"] });
});
afterEach(() => {
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

// Lets the fake's answers and the handlers they start run to the end.
async function settle(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
}

describe("shell interface", () => {
  it("sends a command as op invoke with its name and arguments, and rejects an unknown one", async () => {
    await invokeCommand("acknowledge_process", { sequence: 4 });
    expect(fake.operations).toEqual([{ op: "invoke", args: { cmd: "acknowledge_process", args: { sequence: 4 } } }]);
    await expect(invokeCommand("Query" as never)).rejects.toBe("command Query not found");
  });

  it("hands every message of a stream channel over in order, and only the first of a reply channel", () => {
    const streamed: unknown[] = [];
    const replies: unknown[] = [];
    const stream = Channel.stream((message) => streamed.push(message));
    const reply = Channel.reply((message) => replies.push(message));
    expect(stream.reference).not.toBe(reply.reference);

    const delivered: [boolean, boolean][] = [];
    for (const n of [1, 2, 3]) {
      const toStream = fake.sendOnChannel(stream.reference, { n });
      delivered.push([toStream, fake.sendOnChannel(reply.reference, { n })]);
    }
    expect(streamed).toEqual([{ n: 1 }, { n: 2 }, { n: 3 }]);
    expect(replies).toEqual([{ n: 1 }]);
    // The reply channel is released in the shell after its message; the stream stays until closed.
    expect(delivered).toEqual([
      [true, true],
      [true, false],
      [true, false],
    ]);
    stream.close();
    expect(fake.sendOnChannel(stream.reference, { n: 4 })).toBe(false);
    expect(streamed).toHaveLength(3);
    expect(fake.openChannels).toBe(0);
  });

  it("delivers an event's payloads until the listener is removed", () => {
    const heard: unknown[] = [];
    const unlisten = listen("recents_changed", (payload) => heard.push(payload));
    fake.emit("recents_changed", null);
    fake.emit("settings_changed", null);
    fake.emit("recents_changed", { again: true });
    unlisten();
    unlisten();
    fake.emit("recents_changed", null);
    expect(heard).toEqual([null, { again: true }]);
    expect(fake.listenerCount("recents_changed")).toBe(0);
  });

  it("reads the window's label and the operating system from the shell's info", () => {
    expect(currentWindow().label).toBe(fakeProjectId);
    expect(platform()).toBe("linux");
  });
});

describe("windows", () => {
  it("creates a window once per label, finds windows by label and acts on them", async () => {
    const options = {
      label: "acknowledgements",
      address: "/acknowledgements",
      title: "Acknowledgements",
      size: { width: 720, height: 760 },
      resizable: true,
      theme: "dark",
      visible: true,
      background: { red: 26, green: 25, blue: 22 },
    } as const;
    const created = await createWindow(options);
    await expect(createWindow(options)).rejects.toBe("a window labelled acknowledgements already exists");
    expect(fake.window("acknowledgements").created).toEqual(options);
    expect(await windowLabels()).toEqual([fakeProjectId, "settings", "acknowledgements"]);

    expect(await findWindow("nowhere")).toBeNull();
    const settings = await findWindow("settings");
    await settings?.setFocus();
    expect(await settings?.isFocused()).toBe(true);
    expect(await currentWindow().isFocused()).toBe(false);

    await currentWindow().setMinWidth(1309);
    expect(fake.window().minWidth).toBe(1309);
    await created.destroy();
    expect(fake.destroyedWindows).toEqual(["acknowledgements"]);
  });

  it("tells the page when its window gains and loses the focus", () => {
    const changes: boolean[] = [];
    onFocusChanged((focused) => changes.push(focused));
    fake.focus("settings");
    fake.focus("settings");
    fake.focus(fakeProjectId);
    expect(changes).toEqual([false, true]);
  });

  const closeCases: [string, (request: CloseRequest) => void | Promise<void>, boolean][] = [
    ["a handler that lets it close", () => {}, true],
    ["a handler that prevents it", (request) => request.preventDefault(), false],
    ["a handler that decides later", async (request) => settle().then(() => request.preventDefault()), false],
    ["a handler that decides later to let it close", async () => settle(), true],
    [
      "a failing handler",
      () => {
        throw new Error("the back end is gone");
      },
      false,
    ],
  ];
  it.each(closeCases)("on a close request with %s destroys the window: %s", async (_, handler, destroyed) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    onCloseRequested(handler);
    await currentWindow().close();
    await settle();
    await settle();
    expect(fake.destroyedWindows).toEqual(destroyed ? [fakeProjectId] : []);
  });

  it("passes system file drags on and drops malformed ones", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const events: DragDropEvent[] = [];
    onDragDrop((event) => events.push(event));
    const valid: DragDropEvent[] = [
      { type: "enter", paths: ["/music/a.wav", "/music/Song.corvane"], position: { x: 10, y: 20 } },
      { type: "over", position: { x: 11, y: 21 } },
      { type: "drop", paths: ["/music/a.wav"], position: { x: 12, y: 22 } },
      { type: "leave" },
    ];
    for (const event of valid) fake.dragDrop(event);
    fake.emit("drag_drop", { type: "drop", position: { x: 1, y: 1 } });
    fake.emit("drag_drop", { type: "over" });
    expect(events).toEqual(valid);
    expect(error).toHaveBeenCalledTimes(2);
  });
});

describe("menu, dialogs, clipboard and opener", () => {
  it("hands a chosen menu item to the focused page only", async () => {
    const chosen: string[] = [];
    onMenuAction((id) => chosen.push(id));
    await setAppMenu([
      {
        text: "File",
        items: [
          { type: "item", id: "0", text: "New", accelerator: "CmdOrCtrl+N", enabled: true },
          { type: "separator" },
          {
            type: "submenu",
            text: "Open Recent",
            enabled: true,
            items: [{ type: "item", id: "1", text: "Song", accelerator: null, enabled: true }],
          },
        ],
      },
    ]);
    expect(fake.activateMenuItem("1")).toBe(true);
    fake.focus("settings");
    expect(fake.activateMenuItem("0")).toBe(false);
    expect(chosen).toEqual(["1"]);
  });

  it("waits for the user's answer to each dialog, whether it comes before or after the dialog shows", async () => {
    fake.answerDialog("save");
    const unsaved = { title: "Unsaved Changes", kind: "warning", buttons: "save_dont_save_cancel" } as const;
    expect(await showMessage("Do you want to save?", unsaved)).toBe("save");

    const opening = openDialog({ multiple: true, filters: [{ name: "Audio", extensions: ["wav", "flac"] }] });
    await settle();
    fake.answerDialog(["/music/a.wav", "/music/b.flac"]);
    expect(await opening).toEqual(["/music/a.wav", "/music/b.flac"]);

    fake.answerDialog(null);
    expect(await saveDialog({ filters: [{ name: "Corvane", extensions: ["corvane"] }] })).toBeNull();

    expect(fake.dialogs.map((dialog) => dialog.args)).toEqual([
      { message: "Do you want to save?", title: "Unsaved Changes", kind: "warning", buttons: "save_dont_save_cancel" },
      { title: null, directory: false, multiple: true, filters: [{ name: "Audio", extensions: ["wav", "flac"] }] },
      { title: null, filters: [{ name: "Corvane", extensions: ["corvane"] }] },
    ]);
  });

  it("rejects a dialog answer of another shape instead of passing it on", async () => {
    fake.answerDialog("maybe");
    await expect(showMessage("Sure?", { title: "Delete lane", kind: "warning", buttons: "ok_cancel" })).rejects.toThrow(
      /^malformed dialog answer/,
    );
  });

  it("writes and reads the clipboard's text", async () => {
    expect(await readClipboardText()).toBe("");
    await writeClipboardText("devices v14");
    expect(await readClipboardText()).toBe("devices v14");
  });

  it("opens web and mail addresses, and the shell's refusal of others reaches the caller", async () => {
    await openExternal("mailto:feedback@example.com?subject=Corvane%20Feedback");
    await expect(openExternal("file:///etc/passwd")).rejects.toBe(
      "only web and mail addresses can be opened: file:///etc/passwd",
    );
    expect(fake.openedAddresses).toEqual(["mailto:feedback@example.com?subject=Corvane%20Feedback"]);
  });
});
