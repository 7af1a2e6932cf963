// Generated WAV fixtures: a sine tone as 16-bit PCM, so the set carries no binary files.

import { writeFileSync } from "node:fs";

export function writeToneWav(path: string, options: { seconds: number; hertz: number; rate?: number }): void {
  const rate = options.rate ?? 48_000;
  const frames = Math.round(options.seconds * rate);
  const data = Buffer.alloc(frames * 2);
  for (let frame = 0; frame < frames; frame++)
    data.writeInt16LE(Math.round(Math.sin((2 * Math.PI * options.hertz * frame) / rate) * 0.5 * 32767), frame * 2);
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8, "ascii");
  header.write("fmt ", 12, "ascii");
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36, "ascii");
  header.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([header, data]));
}
