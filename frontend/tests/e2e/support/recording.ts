// Records what reaches the sound server's null sink (scripts/sound_server), as the C++ tests' recorder does:
// parec on the sink's monitor while holding the sink's lock, so that no other window test's sound is recorded.

import { spawn, type ChildProcess } from "node:child_process";

// Why the sound cannot be recorded here, or undefined when it can.
export function whyNoRecording(): string | undefined {
  const failure = process.env["VESSIK_PULSE_FAILURE"];
  if (failure !== undefined && failure !== "") return failure;
  if ((process.env["VESSIK_PULSE_SINK"] ?? "") === "")
    return "no sound server of the test script's own (VESSIK_PULSE_SINK is unset): run under scripts/sound_server";
  return undefined;
}

export class Recording {
  private samples: number[] = [];
  private rest = Buffer.alloc(0);
  private readonly child: ChildProcess;

  constructor() {
    const sink = process.env["VESSIK_PULSE_SINK"]!;
    const parec = [
      "parec",
      `--device=${sink}.monitor`,
      "--format=float32le",
      "--rate=48000",
      "--channels=2",
      "--raw",
      "--latency-msec=10",
    ];
    const lock = process.env["VESSIK_PULSE_LOCK"];
    const command = lock === undefined || lock === "" ? parec : ["flock", lock, ...parec];
    this.child = spawn(command[0]!, command.slice(1), {
      stdio: ["ignore", "pipe", "inherit"],
      // Its own group: flock's child, parec, ends with it.
      detached: true,
    });
    this.child.stdout?.on("data", (chunk: Buffer) => {
      const bytes = Buffer.concat([this.rest, chunk]);
      const whole = bytes.length - (bytes.length % 4);
      for (let at = 0; at < whole; at += 4) this.samples.push(bytes.readFloatLE(at));
      this.rest = bytes.subarray(whole);
    });
  }

  peak(): number {
    let peak = 0;
    for (const sample of this.samples) peak = Math.max(peak, Math.abs(sample));
    return peak;
  }

  async stop(): Promise<void> {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const ended = new Promise((resolve) => this.child.once("exit", resolve));
    try {
      process.kill(-this.child.pid!, "SIGTERM");
    } catch {
      // Already gone.
    }
    await ended;
  }
}
