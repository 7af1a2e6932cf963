// The sentences that tell which clips play silence because the audio engine could not load their file, whole
// and as each clip sees it. Pure.
import type { AssetId, ClipId } from "../backend/protocol/values";
import type { DocumentModel } from "../stores/document/model";
import { clipWord } from "./diagnostic_messages";
import { sortInLocale } from "./locale_order";

// null when the engine lost the text of what went wrong.
type Reason = string | null;

export type LoadFailureCause =
  | { type: "no_file_system" }
  | { type: "missing" }
  | { type: "unopenable" | "unreadable" | "undecodable" | "shape_mismatch"; reason: Reason }
  | { type: "changed" }
  | { type: "too_long" };

// One asset the engine can't use, with the clips that play it.
export interface LoadFailure {
  asset: AssetId;
  path: string;
  cause: LoadFailureCause;
  clips: ClipId[];
}

function because(text: string, reason: Reason): string {
  return reason === null ? text : `${text}: ${reason}`;
}

export function loadFailureCauseText(cause: LoadFailureCause): string {
  switch (cause.type) {
    case "missing":
      return "is missing from the project's assets folder";
    case "unopenable":
      return because("can't be opened", cause.reason);
    case "unreadable":
      return because("can't be read", cause.reason);
    case "changed":
      return "isn't the file it was imported or last reloaded from";
    case "undecodable":
      return because("can't be decoded", cause.reason);
    case "shape_mismatch":
      return because("no longer matches its import", cause.reason);
    case "too_long":
      return "is too long to hold in memory";
    case "no_file_system":
      return "can't be loaded, because the project isn't saved";
    default:
      throw new Error(`unhandled load failure cause: ${JSON.stringify(cause)}`);
  }
}

// Up to three names in full; more are cut to the first two and a count of the rest.
export function clipListText(names: readonly string[]): string {
  const sorted = sortInLocale(names);
  if (sorted.length > 3) return `${sorted.slice(0, 2).join(", ")} and ${sorted.length - 2} more clips`;
  if (sorted.length <= 1) return sorted[0] ?? "";
  return `${sorted.slice(0, -1).join(", ")} and ${sorted[sorted.length - 1]}`;
}

function messageFor(failure: LoadFailure, clips: readonly ClipId[], document: DocumentModel): string {
  const list = clipListText(clips.map((clip) => clipWord(document, clip)));
  const verb = clips.length > 1 ? "play" : "plays";
  return `${list} ${verb} silence: ${failure.path} ${loadFailureCauseText(failure.cause)}`;
}

export function loadFailureMessage(failure: LoadFailure, document: DocumentModel): string {
  return messageFor(failure, failure.clips, document);
}

// Each clip's messages, every failure told as if the clip played the file alone.
export function loadFailureMessagesByClip(
  failures: readonly LoadFailure[],
  document: DocumentModel,
): Map<ClipId, string[]> {
  const byClip = new Map<ClipId, string[]>();
  for (const failure of failures) {
    for (const clip of failure.clips) {
      const message = messageFor(failure, [clip], document);
      const list = byClip.get(clip) ?? [];
      if (!list.includes(message)) list.push(message);
      byClip.set(clip, list);
    }
  }
  return byClip;
}
