// The system clipboard's text.
import { malformed } from "./narrow";
import { callService } from "./shell";

// Empty when the clipboard holds no text.
export async function readClipboardText(): Promise<string> {
  const text = await callService("clipboard.read_text");
  if (typeof text !== "string") throw malformed("clipboard text", text);
  return text;
}

export async function writeClipboardText(text: string): Promise<void> {
  await callService("clipboard.write_text", { text });
}
