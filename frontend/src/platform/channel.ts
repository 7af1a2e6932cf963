// A channel the shell sends messages to, in send order: the process snapshots of a project, or the one reply
// of a request.
import { shell } from "./shell";

export class Channel {
  readonly reference: string;
  private handler: ((message: unknown) => void) | undefined;

  private constructor(handler: (message: unknown) => void, once: boolean) {
    this.handler = handler;
    this.reference = shell().newChannel((message) => {
      const current = this.handler;
      // A reply channel lets go of its handler (and what it holds) after its one message.
      if (once) this.close();
      current?.(message);
    });
  }

  // Stops taking messages and releases the channel in the shell's script, so that a page making a channel
  // per request keeps none of them.
  close(): void {
    this.handler = undefined;
    shell().dropChannel(this.reference);
  }

  // A channel that hands every message to `handler`.
  static stream(handler: (message: unknown) => void): Channel {
    return new Channel(handler, false);
  }

  // A channel for one reply: later messages are dropped.
  static reply(handler: (message: unknown) => void): Channel {
    return new Channel(handler, true);
  }
}
