// Cut, copy and paste of a channel's devices through the system clipboard. The back end writes the text and
// says what a text holds and whether it fits the channel, so the front end never reads the format itself.
import { readClipboardText, writeClipboardText } from "../../app/clipboard_routing";
import { clipboardContent, copyDevices, MutationFailed } from "../../backend/client";
import type { ClipboardContent } from "../../backend/protocol/answers";
import type { ChannelId, ClipId, StepId } from "../../backend/protocol/values";
import type { MenuItemSpec } from "../../controls/popup_menu";
import { showMessage } from "../../platform/dialog";
import { useDocument } from "../../stores/document/document_context";
import { deviceKindLabels } from "../../vocabulary/labels";

type MenuItem = Extract<MenuItemSpec, { type: "item" }>;

export interface DeviceClipboardHooks {
  afterCut?: (channel: ChannelId) => void;
  afterPaste?: (channel: ChannelId, step: StepId) => void;
}

export interface DeviceClipboard {
  copy(channel: ChannelId, step: StepId): Promise<void>;
  cut(channel: ChannelId, step: StepId): Promise<void>;
  paste(channel: ChannelId, after: StepId | null): Promise<void>;
  pasteItem(channel: ChannelId, after: StepId | null): Promise<MenuItem | undefined>;
}

const pasteTitle = "Can't Paste";

function warn(message: string): void {
  showMessage(message, { title: pasteTitle, kind: "warning" }).catch((error: unknown) =>
    console.error(`Could not show "${pasteTitle}":`, error),
  );
}

// Why the content can't be pasted here, or nothing when it can (or when it isn't ours and is ignored).
function contentRefusal(content: ClipboardContent): string | undefined {
  switch (content.type) {
    case "foreign":
      return undefined;
    case "other_format":
      return (
        `The clipboard holds content from a Vessik version that stores projects in format ${content.format}; ` +
        `this one uses format ${content.supported}. Copy and paste between the same Vessik version.`
      );
    case "unreadable":
      return `The clipboard holds Corvane content that could not be read: ${content.reason}`;
    case "devices":
      return content.refusal ?? undefined;
  }
}

function pasteText(content: ClipboardContent): string {
  if (content.type !== "devices") return "Paste";
  const [only] = content.kinds;
  if (content.kinds.length === 1 && only !== undefined) return `Paste ${deviceKindLabels[only]}`;
  return `Paste ${content.kinds.length} Devices`;
}

// Must be called inside the window's document context.
export function createDeviceClipboard(clip: () => ClipId, hooks: DeviceClipboardHooks = {}): DeviceClipboard {
  const document = useDocument();
  const project = document.project_id;

  async function copy(channel: ChannelId, step: StepId): Promise<void> {
    const text = await copyDevices(project, clip(), channel, [step]);
    await writeClipboardText(text);
  }

  async function cut(channel: ChannelId, step: StepId): Promise<void> {
    // A failed copy passes its error on before anything is removed.
    await copy(channel, step);
    const target = clip();
    await document.actions.transaction("Cut Device", (builder) => builder.mixerRemoveStep(target, channel, step));
    hooks.afterCut?.(channel);
  }

  async function pasteWith(
    channel: ChannelId,
    after: StepId | null,
    text: string,
    content: ClipboardContent,
  ): Promise<void> {
    if (content.type === "foreign") return;
    const refusal = contentRefusal(content);
    if (refusal !== undefined || content.type !== "devices") {
      if (refusal !== undefined) warn(refusal);
      return;
    }
    let steps: StepId[];
    try {
      steps = await document.actions.mixerPasteDevices(clip(), channel, after, text, content.kinds.length);
    } catch (error) {
      if (error instanceof MutationFailed) {
        warn(error.error.message);
        return;
      }
      throw error;
    }
    const last = steps[steps.length - 1];
    if (last !== undefined) hooks.afterPaste?.(channel, last);
  }

  async function pasteTextInto(channel: ChannelId, after: StepId | null, text: string): Promise<void> {
    const content = await clipboardContent(project, clip(), channel, after, text);
    await pasteWith(channel, after, text, content);
  }

  async function paste(channel: ChannelId, after: StepId | null): Promise<void> {
    await pasteTextInto(channel, after, await readClipboardText());
  }

  async function pasteItem(channel: ChannelId, after: StepId | null): Promise<MenuItem | undefined> {
    const text = await readClipboardText();
    // The entry pastes the text read now, so what it offers is what it pastes.
    const action = () => pasteTextInto(channel, after, text);
    let content: ClipboardContent;
    try {
      content = await clipboardContent(project, clip(), channel, after, text);
    } catch (error) {
      console.error("Could not describe the clipboard for the Paste item:", error);
      return { type: "item", text: "Paste", action };
    }
    if (content.type === "foreign") return undefined;
    const item: MenuItem = { type: "item", text: pasteText(content), action };
    if (content.type === "devices" && content.refusal !== null) {
      item.disabled = true;
      item.title = content.refusal;
    }
    return item;
  }

  return { copy, cut, paste, pasteItem };
}

// The block menu's clipboard entries for the device at `step`.
export async function deviceClipboardItems(
  clipboard: DeviceClipboard,
  channel: ChannelId,
  step: StepId,
): Promise<MenuItemSpec[]> {
  const items: MenuItemSpec[] = [
    { type: "item", text: "Cut", action: () => clipboard.cut(channel, step) },
    { type: "item", text: "Copy", action: () => clipboard.copy(channel, step) },
  ];
  const paste = await clipboard.pasteItem(channel, step);
  if (paste) items.push(paste);
  return items;
}
