// Hands a web or mail address to the system's default handler; the shell refuses any other address.
import { callService } from "./shell";

export async function openExternal(address: string): Promise<void> {
  await callService("open_external", { address });
}
