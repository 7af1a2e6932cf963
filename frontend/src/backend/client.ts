// The front end's only road to the back end: its eight commands wrapped into promise-returning requests with
// one error model. Each query, mutation and command gets its own reply channel and waits for its one reply, so
// replies of concurrent requests never mix; nothing is ordered, queued or retried here.
import { Channel } from "../platform/channel";
import { describe, isRecord } from "../platform/narrow";
import { invokeCommand } from "../platform/shell";
import type {
  ClipboardContent,
  DistributionChannel,
  QueryAnswer,
  QueryAnswerOf,
  QueryAnswerType,
} from "./protocol/answers";
import type { AudioEngineCommand, Command } from "./protocol/command";
import type { LoggedErrors } from "./protocol/events";
import type { Mutation } from "./protocol/mutation";
import type { ProjectMutation } from "./protocol/project_mutation";
import type { Query } from "./protocol/query";
import type { QueryErrorKind, QueryFailure } from "./protocol/query_error";
import type {
  CommandData,
  CommandReply,
  MutationData,
  MutationReply,
  RefusalMessage,
  Reply,
} from "./protocol/reply";
import type { ChannelId, ClipId, ProjectId, ScalarValue, StepId, VoiceId } from "./protocol/values";

function malformedReply(what: string, value: unknown): Error {
  return new Error(`malformed ${what} from the back end: ${describe(value)}`);
}

// The envelope every reply channel delivers; anything else rejects the request rather than hang it.
function readReply(message: unknown): Reply<unknown, unknown> {
  if (isRecord(message)) {
    if (message["status"] === "ok" && "data" in message) return { status: "ok", data: message["data"] };
    if (message["status"] === "error" && "error" in message) return { status: "error", error: message["error"] };
  }
  throw malformedReply("reply", message);
}

export const backendCommands = {
  async query(query: Query, reply: Channel): Promise<void> {
    await invokeCommand("query", { query, reply: reply.reference });
  },
  async mutate(mutation: Mutation, reply: Channel): Promise<void> {
    await invokeCommand("mutate", { mutation, reply: reply.reference });
  },
  async command(command: Command, reply: Channel): Promise<void> {
    await invokeCommand("command", { command, reply: reply.reference });
  },
  // From now on the project's process snapshots arrive on `channel`.
  async subscribeProcess(project: ProjectId, channel: Channel): Promise<void> {
    await invokeCommand("subscribe_process", { project, channel: channel.reference });
  },
  async acknowledgeProcess(sequence: number): Promise<void> {
    await invokeCommand("acknowledge_process", { sequence });
  },
  // The shell rejects with the system's error text when the folder cannot be shown; that becomes an error
  // reply. A script error is a fault of ours and is passed on.
  async showLogFolder(): Promise<Reply<unknown, unknown>> {
    try {
      return { status: "ok", data: await invokeCommand("show_log_folder") };
    } catch (error) {
      if (error instanceof Error) throw error;
      return { status: "error", error };
    }
  },
  async loggedErrors(): Promise<LoggedErrors> {
    const log = await invokeCommand("logged_errors");
    if (!isRecord(log) || typeof log["revision"] !== "number" || !Array.isArray(log["entries"])) {
      throw malformedReply("error log", log);
    }
    return log as unknown as LoggedErrors;
  },
  async clearLoggedErrors(): Promise<void> {
    await invokeCommand("clear_logged_errors");
  },
};

// Sends a request with a new reply channel; the channel's first message settles the promise, and a failed
// invoke rejects it (and closes the channel, which will get no reply), so nothing waits forever.
export function withReplyChannel(send: (reply: Channel) => Promise<void>): Promise<Reply<unknown, unknown>> {
  return new Promise((resolve, reject) => {
    try {
      const reply = Channel.reply((message) => {
        try {
          resolve(readReply(message));
        } catch (error) {
          reject(error);
        }
      });
      send(reply).catch((error: unknown) => {
        reply.close();
        reject(error);
      });
    } catch (error) {
      reject(error);
    }
  });
}

function readQueryFailure(error: unknown): QueryFailure {
  if (isRecord(error) && (typeof error["type"] === "string" || typeof error["message"] === "string")) {
    return error as unknown as QueryFailure;
  }
  throw malformedReply("query error", error);
}

export class QueryFailed extends Error {
  override readonly name = "QueryFailed";

  constructor(readonly error: QueryFailure) {
    super(`query failed: ${describe(error)}`);
  }

  // The error's kind; none for an error that carries only a message.
  get kind(): QueryErrorKind | undefined {
    return "type" in this.error ? this.error.type : undefined;
  }
}

export class MutationFailed extends Error {
  override readonly name = "MutationFailed";

  constructor(readonly error: RefusalMessage) {
    super(`mutation failed: ${error.message}`);
  }
}

export async function sendQuery(query: Query): Promise<QueryAnswer> {
  const reply = await withReplyChannel((channel) => backendCommands.query(query, channel));
  if (reply.status === "error") throw new QueryFailed(readQueryFailure(reply.error));
  if (!isRecord(reply.data) || typeof reply.data["type"] !== "string") throw malformedReply("query answer", reply.data);
  return reply.data as unknown as QueryAnswer;
}

export async function queryExpecting<T extends QueryAnswerType>(query: Query, type: T): Promise<QueryAnswerOf<T>> {
  const answer = await sendQuery(query);
  if (answer.type !== type) throw new Error(`expected a ${type} response, got ${answer.type}`);
  return answer as QueryAnswerOf<T>;
}

function readRefusal(error: unknown): RefusalMessage {
  if (isRecord(error) && typeof error["message"] === "string") return error as unknown as RefusalMessage;
  throw malformedReply("refusal", error);
}

// Any mutation; callers test the reply's status themselves.
export async function sendMutation(mutation: Mutation): Promise<MutationReply> {
  const reply = await withReplyChannel((channel) => backendCommands.mutate(mutation, channel));
  if (reply.status === "error") return { status: "error", error: readRefusal(reply.error) };
  const data = reply.data;
  if (
    !isRecord(data) ||
    typeof data["changed"] !== "boolean" ||
    !(data["revision"] === null || typeof data["revision"] === "number")
  ) {
    throw malformedReply("mutation reply", data);
  }
  return { status: "ok", data: data as unknown as MutationData };
}

// No caller looks at the reply: a refused command is silent.
export async function sendCommand(command: Command): Promise<CommandReply> {
  const reply = await withReplyChannel((channel) => backendCommands.command(command, channel));
  if (reply.status === "error") return { status: "error", error: readRefusal(reply.error) };
  return { status: "ok", data: reply.data as CommandData };
}

export async function mutateProject(projectId: ProjectId, mutation: ProjectMutation): Promise<MutationData> {
  const reply = await sendMutation({ scope: "project", id: projectId, mutation });
  if (reply.status === "error") throw new MutationFailed(reply.error);
  if (reply.data.revision === null) throw new Error("A project mutation reported no revision");
  return reply.data;
}

const unknownEntityKinds: ReadonlySet<QueryErrorKind> = new Set<QueryErrorKind>([
  "unknown_clip",
  "unknown_instance",
  "unknown_core_input",
  "unknown_input",
  "unknown_modulator",
  "unknown_channel",
  "unknown_step",
  "unknown_asset",
]);

const assetReadKinds: ReadonlySet<QueryErrorKind> = new Set<QueryErrorKind>([
  "unreadable_asset",
  "asset_channel_out_of_range",
  "asset_frames_out_of_range",
]);

// A query about an entity that no longer exists, such as one an edit has just removed.
export function isUnknownEntityError(error: unknown): boolean {
  const kind = error instanceof QueryFailed ? error.kind : undefined;
  return kind !== undefined && unknownEntityKinds.has(kind);
}

export function isAssetReadError(error: unknown): boolean {
  const kind = error instanceof QueryFailed ? error.kind : undefined;
  return kind !== undefined && assetReadKinds.has(kind);
}

// The device clipboard text of the steps, for the system clipboard.
export async function copyDevices(
  projectId: ProjectId,
  clip: ClipId,
  channel: ChannelId,
  steps: StepId[],
): Promise<string> {
  const answer = await queryExpecting(
    { scope: "project", id: projectId, query: { action: "copy_devices", clip, channel, steps } },
    "clipboard_text",
  );
  return answer.text;
}

// What pasting `text` into the channel after the step (null: after the last) would bring in.
export async function clipboardContent(
  projectId: ProjectId,
  clip: ClipId,
  channel: ChannelId,
  after: StepId | null,
  text: string,
): Promise<ClipboardContent> {
  const answer = await queryExpecting(
    { scope: "project", id: projectId, query: { action: "clipboard_content", clip, channel, after, text } },
    "clipboard_content",
  );
  return answer.content;
}

function audioEngineCommand(command: AudioEngineCommand): Command {
  return { scope: "audio_engine", command };
}

export async function sendVoiceParam(voice: VoiceId, index: number, value: ScalarValue): Promise<void> {
  await sendCommand(audioEngineCommand({ action: "set_voice_param", voice, index, value }));
}

// A query answered the same for the whole run, asked once; a failure is not kept, so the next call asks again.
function cachedQuery<T>(ask: () => Promise<T>): () => Promise<T> {
  let cached: Promise<T> | undefined;
  return () => {
    if (!cached) {
      const asking = ask().catch((error: unknown) => {
        if (cached === asking) cached = undefined;
        throw error;
      });
      cached = asking;
    }
    return cached;
  };
}

// null for builds without a release channel, which offer no updates.
export const distributionChannel: () => Promise<DistributionChannel | null> = cachedQuery(async () => {
  const answer = await queryExpecting({ scope: "distribution_channel" }, "distribution_channel");
  return answer.channel;
});

export const vessikVersion: () => Promise<string> = cachedQuery(async () => {
  const answer = await queryExpecting({ scope: "vessik_version" }, "vessik_version");
  return answer.version;
});

export function isBoolValue(value: ScalarValue): value is Extract<ScalarValue, { type: "bool" }> {
  return value.type === "bool";
}

export function boolValue(value: boolean): ScalarValue {
  return { type: "bool", value };
}

export function decimalValue(value: number): ScalarValue {
  return { type: "decimal", value };
}

export function integerValue(value: number): ScalarValue {
  return { type: "integer", value };
}
