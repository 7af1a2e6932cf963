// What every reply channel delivers, exactly once per request.
import type { QueryAnswer } from "./answers";
import type { QueryFailure } from "./query_error";

export type Reply<Data, Failure> = { status: "ok"; data: Data } | { status: "error"; error: Failure };

// `revision`: the document's revision after a project mutation; null outside project mutations.
export interface MutationData {
  changed: boolean;
  revision: number | null;
}

// A refused mutation or command; `message` is a full sentence for the user.
export interface RefusalMessage {
  message: string;
}

export interface CommandData {
  sent: boolean;
}

export type QueryReply = Reply<QueryAnswer, QueryFailure>;
export type MutationReply = Reply<MutationData, RefusalMessage>;
export type CommandReply = Reply<CommandData, RefusalMessage>;
