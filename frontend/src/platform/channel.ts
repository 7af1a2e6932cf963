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
      if (once) this.handler = undefined;
      current?.(message);
    });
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
