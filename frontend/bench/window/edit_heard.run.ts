// How long an edit made in the window takes to be heard, in the running program (scripts/bench runs it under
// the window tests' X server and sound server; npm run bench:window). The generated project of 1,000 clips
// (vessik_edit_heard_project) opens in the real program in automation mode; its tone clip plays; each of
// three edits goes 20 times through the page's own request path, stamped in the page as it is sent. The
// program's debug log names each stage of the edit's way (received by the shell, started on the state thread,
// planned, built, the build prepared and handed over, the first block that plays it), each line with its
// time; the first block's time is the block's own, which its line gives as an age. An edit is heard in the
// block that first plays the program holding it (the audio thread's swap report); a gain move, which needs no
// new program, in the first block after its value was handed over. The figures, in blocks of 128 frames at
// 48 kHz, are printed beside the in-process baseline's (backend/bench/edit_heard_bench.cpp), which this run
// starts too, and each stage's median beside the baseline's own (the same lines, logged in its process). A
// timing harness, not a test: it reports and fails only when the program does not do what it is
// asked. VESSIK_EDIT_HEARD_KEEP_LOG names a file to keep the program's log in.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, it } from "vitest";
import { launch, type Launched } from "../../tests/e2e/support/launch";
import { label, pageMounted, request } from "../../tests/e2e/support/page";
import { pollUntil } from "../../tests/e2e/support/poll";

const repetitions = 20;
const blockMs = (128 / 48000) * 1000;
// The generated project's ids (backend/bench/edit_heard_project.h): a kind byte in both halves, then a number.
const toneClip = "01000000-0000-0000-0100-000000000000";
const toneChannel = "02000000-0000-0000-0200-000000000000";
const toneGain = "03000000-0000-0000-0300-000000000001";
const tonePitch = 66.231723;

const logFilter =
  process.env["VESSIK_EDIT_HEARD_LOG"] ?? "info,bridge::commands=debug,vessik=debug,audio_runtime=debug";

function required(name: string): string {
  const value = process.env[name];
  if (value === undefined || value === "") throw new Error(`${name} is unset; scripts/bench sets it`);
  return value;
}

type Line = { at: number; target: string; message: string; fields: Record<string, string> };

// "2025-03-03T14:05:09.120034+01:00": epoch milliseconds with the microseconds kept.
function lineTime(text: string): number {
  const match = /^(.*T\d\d:\d\d:\d\d)\.(\d+)(.*)$/.exec(text);
  if (match === null) return Date.parse(text);
  return Date.parse(`${match[1]}${match[3]}`) + Number(`0.${match[2]}`) * 1000;
}

function parseLog(text: string): Line[] {
  const lines: Line[] = [];
  for (const raw of text.split("\n")) {
    const match = /^(\S+)\s+(ERROR|WARN|INFO|DEBUG|TRACE)\s+(\S+): (.*)$/.exec(raw);
    if (match === null) continue;
    const fields: Record<string, string> = {};
    let message = match[4]!;
    for (;;) {
      const field = / (\w+)=(\S+)$/.exec(message);
      if (field === null) break;
      fields[field[1]!] = field[2]!;
      message = message.slice(0, field.index);
    }
    lines.push({ at: lineTime(match[1]!), target: match[3]!, message, fields });
  }
  return lines;
}

function logFiles(folder: string): string[] {
  const found: string[] = [];
  for (const entry of readdirSync(folder)) {
    const path = join(folder, entry);
    if (statSync(path).isDirectory()) found.push(...logFiles(path));
    else if (entry.endsWith(".log")) found.push(path);
  }
  return found;
}

let launched: Launched;
let folder: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "vessik-edit-heard-"));
  const project = join(folder, "Edit to sound.corvane");
  execFileSync(required("VESSIK_EDIT_HEARD_PROJECT_TOOL"), [project]);
  launched = await launch(project, { VESSIK_LOG: logFilter });
}, 120_000);

afterAll(async () => {
  // A copy of the program's log for a closer look, when asked for.
  const keep = process.env["VESSIK_EDIT_HEARD_KEEP_LOG"];
  if (keep !== undefined && keep !== "" && launched !== undefined)
    writeFileSync(
      keep,
      logFiles(join(launched.home, "state"))
        .map((file) => readFileSync(file, "utf8"))
        .join("\n"),
    );
  await launched?.end();
  rmSync(folder, { recursive: true, force: true });
});

const programLog = () =>
  parseLog(
    logFiles(join(launched.home, "state"))
      .map((file) => readFileSync(file, "utf8"))
      .join("\n"),
  );

// One of the page's requests, stamped in the page as it goes out; the stamp, once the reply came.
async function timedRequest(
  cmd: "mutate" | "command",
  args: Record<string, unknown>,
  changes = false,
): Promise<number> {
  const { sent, reply } = await launched.session.executeAsync<{
    sent: number;
    reply: { status?: string; data?: { changed?: boolean } };
  }>(
    `const [cmd, args, done] = arguments;
     let sent = 0;
     const reply = window.__vessik.newChannel((message) => done({ sent, reply: message }));
     sent = performance.timeOrigin + performance.now();
     window.__vessik.invoke("invoke", { cmd, args: { ...args, reply } })
       .catch((error) => done({ sent, reply: { status: "error", error: String(error) } }));`,
    cmd,
    args,
  );
  if (reply.status !== "ok" || (changes && reply.data?.changed !== true))
    throw new Error(`the page's ${cmd} failed or changed nothing: ${JSON.stringify(reply)}`);
  return sent;
}

// The project's id, read once: one script call less before each stamp.
let projectId = "";

// An edit of the project, which must change it.
const mutate = (mutation: Record<string, unknown>) =>
  timedRequest("mutate", { mutation: { scope: "project", id: projectId, mutation } }, true);

const stages = [
  ["bridge::commands", "mutation received"],
  ["bridge::commands", "mutation started"],
  ["vessik", "mutation planned"],
  ["vessik::workspace::project", "project built"],
  ["audio_runtime", "build prepared"],
  ["audio_runtime", "build handed over"],
  ["vessik::audio_engine", "parameter writes handed over"],
  ["audio_runtime", "program in use"],
] as const;

type Sample = { stages: Map<string, number>; heardMs: number };

// The stages of the edit sent at `sent`, in milliseconds after it, once its last stage is in the log.
async function stagesOf(sent: number, last: string): Promise<Sample> {
  const found = await pollUntil(`the log's "${last}" after the edit`, 15_000, () => {
    const lines = programLog().filter((line) => line.at >= sent - 1);
    const found = new Map<string, number>();
    // The swap of the build this edit handed over, not a later line of an earlier edit's.
    const handedOver = lines.find((line) => line.message === "build handed over")?.fields["generation"];
    for (const [target, message] of stages) {
      const line = lines.find(
        (candidate) =>
          candidate.target === target &&
          candidate.message === message &&
          (message !== "program in use" || candidate.fields["generation"] === handedOver),
      );
      if (line === undefined) continue;
      // The swap's line comes from the report worker, which may be behind: it says how long before it the
      // block that first played the new program ran.
      const age = line.fields["block_age_us"];
      found.set(message, line.at - (age === undefined ? 0 : Number(age) / 1000) - sent);
    }
    const end = found.get(last);
    if (end === undefined) return null;
    // A parameter value reaches the audio thread at its next block.
    const heardMs = last === "program in use" ? end : end + blockMs;
    return { stages: found, heardMs };
  }).catch((error: unknown) => {
    const tail = programLog()
      .slice(-60)
      .map((line) => `${(line.at - sent).toFixed(1)} ms ${line.target}: ${line.message}`);
    throw new Error(`${String(error)}; the log's last lines:\n${tail.join("\n")}`);
  });
  return found;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const worst = (values: number[]) => Math.max(...values);

type Edit = { name: string; baseline: string; make(round: number): Promise<Sample> };

const settle = () => new Promise((resolve) => setTimeout(resolve, 150));

const edits: Edit[] = [
  {
    name: "gain moved",
    baseline: "BM_gain_moved",
    async make(round) {
      // The warm-up round (-1) moves it off its default of 0 dB.
      const value = { type: "decimal", value: (round + 1) % 2 === 0 ? -6 : 0 };
      const target = { type: "device_param", channel: toneChannel, step: toneGain, param: "gain" };
      const sent = await mutate({ action: "set_input_value", clip: toneClip, target, value });
      return stagesOf(sent, "parameter writes handed over");
    },
  },
  {
    name: "note added",
    baseline: "BM_note_added",
    async make() {
      const note = randomUUID();
      // Far ahead of the playhead: removed again before it sounds.
      const sent = await mutate({
        action: "notes_insert",
        clip: toneClip,
        note,
        start_beats: 2000,
        length_beats: 0.25,
        pitch: tonePitch + 7,
        velocity: 0.8,
      });
      const sample = await stagesOf(sent, "program in use");
      await mutate({ action: "notes_remove", clip: toneClip, note });
      return sample;
    },
  },
  {
    name: "device added",
    baseline: "BM_device_added",
    async make() {
      const step = randomUUID();
      const sent = await mutate({
        action: "mixer_insert_device",
        clip: toneClip,
        channel: toneChannel,
        kind: "distortion",
        index: 2,
        step,
      });
      const sample = await stagesOf(sent, "program in use");
      await mutate({ action: "mixer_remove_step", clip: toneClip, channel: toneChannel, step });
      return sample;
    },
  },
];

// Its stages, by the window's names ("heard" the block that carries the edit), in median ms after the send.
type Baseline = Record<string, { median: number; worst: number; playUs: number; stages: Map<string, number> }>;

// The in-process figures, from the same run of the machine.
function baseline(): Baseline {
  const output = execFileSync(
    required("VESSIK_EDIT_HEARD_BASELINE"),
    ["--benchmark_filter=BM_(gain_moved|note_added|device_added)/", "--benchmark_format=json"],
    { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] },
  );
  const figures: Baseline = {};
  for (const run of (JSON.parse(output) as { benchmarks: Record<string, unknown>[] }).benchmarks) {
    const stages = new Map<string, number>();
    for (const [key, value] of Object.entries(run))
      if (key.startsWith("stage_")) stages.set(key.slice("stage_".length).replaceAll("_", " "), Number(value));
    figures[String(run["name"]).split("/")[0]!] = {
      median: Number(run["blocks_median"]),
      worst: Number(run["blocks_worst"]),
      playUs: Number(run["play_us_median"]),
      stages,
    };
  }
  return figures;
}

it("measures how many blocks an edit made in the window takes to be heard", async () => {
  const { session } = launched;
  await pageMounted(session);
  const project = await label(session);
  projectId = project;
  // Blocks of 128 frames, as the in-process baseline plays, rather than the device's own buffer size.
  await timedRequest("mutate", { mutation: { scope: "settings", mutation: { action: "set_buffer_size", size: 128 } } });
  await timedRequest("mutate", {
    mutation: { scope: "audio_engine", mutation: { action: "activate_project", project } },
  });
  const engine = await pollUntil("the engine to play the project", 15_000, async () => {
    const { audio_engine: state } = await request<{
      audio_engine: { project: string | null; sample_rate: number; buffer_size: number };
    }>(session, "query", { query: { scope: "audio_engine", query: { action: "state" } } });
    return state.project === project ? state : null;
  });
  await timedRequest("command", {
    command: { scope: "audio_engine", command: { action: "trigger_clip", clip: toneClip } },
  });
  // The tone's attack and decay pass.
  await new Promise((resolve) => setTimeout(resolve, 500));

  const window: Record<string, number[]> = {};
  const windowStages: Record<string, Map<string, number[]>> = {};
  for (const edit of edits) {
    const heard: number[] = [];
    const byStage = new Map<string, number[]>();
    // One unmeasured round warms the path up.
    for (let round = -1; round < repetitions; round++) {
      const sample = await edit.make(round);
      await settle();
      if (round < 0) continue;
      heard.push(Math.ceil(sample.heardMs / blockMs));
      for (const [stage, ms] of [...sample.stages, ["heard", sample.heardMs] as const])
        byStage.set(stage, [...(byStage.get(stage) ?? []), ms]);
    }
    window[edit.name] = heard;
    windowStages[edit.name] = byStage;
  }

  const inProcess = baseline();
  const load = readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
  console.log(
    `edit to sound, in blocks of 128 frames at 48 kHz (${repetitions} rounds each; the stream at ` +
      `${engine.sample_rate} Hz in buffers of ${engine.buffer_size}; load ${load})`,
  );
  for (const edit of edits) {
    const ours = window[edit.name]!;
    const base = inProcess[edit.baseline];
    console.log(
      `  ${edit.name.padEnd(13)} window: median ${median(ours)}, worst ${worst(ours)}; in process: ` +
        (base === undefined
          ? "not measured"
          : `median ${base.median}, worst ${base.worst} (a block played in ${base.playUs.toFixed(0)} µs); ` +
            `window - in process: ${median(ours) - base.median}`),
    );
  }
  // Where the time goes: each stage's median on both paths, so that what the window's path adds shows.
  for (const edit of edits) {
    const ours = windowStages[edit.name]!;
    const theirs = inProcess[edit.baseline]?.stages ?? new Map<string, number>();
    const names = [...stages.map(([, message]) => message), "heard"].filter(
      (name) => ours.has(name) || theirs.has(name),
    );
    const cell = (ms: number | undefined) => (ms === undefined ? "-" : ms.toFixed(2)).padStart(9);
    console.log(`  ${edit.name}: stages, median ms after the send     window  in process  difference`);
    for (const name of names) {
      const mine = ours.has(name) ? median(ours.get(name)!) : undefined;
      const base = theirs.get(name);
      const difference = mine === undefined || base === undefined ? undefined : mine - base;
      console.log(`    ${name.padEnd(40)}${cell(mine)}  ${cell(base)}  ${cell(difference)}`);
    }
  }
  // How much sound the stream played in the time of the run, by the blocks the swaps name: a stream that
  // stalls (the device starved, an underrun recovered) plays less than the wall clock, and a swap waits.
  const swaps = programLog().filter(
    (line) => line.message === "program in use" && line.fields["block_age_us"] !== undefined,
  );
  if (swaps.length > 1) {
    const at = (line: Line) => line.at - Number(line.fields["block_age_us"]) / 1000;
    const [first, last] = [swaps[0]!, swaps[swaps.length - 1]!];
    const played = (Number(last.fields["frame"]) - Number(first.fields["frame"])) / engine.sample_rate;
    const took = (at(last) - at(first)) / 1000;
    console.log(`  the stream played ${played.toFixed(1)} s of sound in ${took.toFixed(1)} s`);
  }
}, 600_000);
