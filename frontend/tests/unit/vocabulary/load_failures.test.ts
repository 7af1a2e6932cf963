import { describe, expect, it } from "vitest";
import { convertDocument } from "../../../src/stores/document/model";
import {
  type LoadFailure,
  type LoadFailureCause,
  clipListText,
  loadFailureCauseText,
  loadFailureMessage,
  loadFailureMessagesByClip,
} from "../../../src/vocabulary/load_failures";
import { clipState, documentView } from "../../support/document_builder";

const named = (name: string | null) => clipState({ clip: { name, kind: "audio" } });
const document = convertDocument(
  documentView({
    clips: { k: named("Kick"), s: named("snare"), h: named("Hat"), t: named("Tom"), u: named(null) },
  }),
);
const failure = (clips: string[], cause: LoadFailureCause = { type: "missing" }): LoadFailure => ({
  asset: "x",
  path: "drums/kick.wav",
  cause,
  clips,
});

describe("load failure causes", () => {
  it.each<[LoadFailureCause, string]>([
    [{ type: "missing" }, "is missing from the project's assets folder"],
    [{ type: "unopenable", reason: "Permission denied" }, "can't be opened: Permission denied"],
    [{ type: "unreadable", reason: "I/O error" }, "can't be read: I/O error"],
    [{ type: "changed" }, "isn't the file it was imported or last reloaded from"],
    [{ type: "undecodable", reason: "bad frame" }, "can't be decoded: bad frame"],
    [{ type: "shape_mismatch", reason: "now stereo" }, "no longer matches its import: now stereo"],
    [{ type: "undecodable", reason: null }, "can't be decoded"],
    [{ type: "too_long" }, "is too long to hold in memory"],
    [{ type: "no_file_system" }, "can't be loaded, because the project isn't saved"],
  ])("%o reads %s", (cause, text) => {
    expect(loadFailureCauseText(cause)).toBe(text);
  });

  it("fails on a cause it does not know", () => {
    expect(() => loadFailureCauseText({ type: "stolen" } as unknown as LoadFailureCause)).toThrow(
      'unhandled load failure cause: {"type":"stolen"}',
    );
  });
});

describe("load failure messages", () => {
  it.each<[string[], string]>([
    [[], ""],
    [["Tom"], "Tom"],
    [["Tom", "Kick"], "Kick and Tom"],
    // Locale order, not code-unit order: "snare" sorts between "Kick" and "Tom".
    [["Tom", "snare", "Kick"], "Kick, snare and Tom"],
    [["Tom", "snare", "Kick", "Hat"], "Hat, Kick and 2 more clips"],
  ])("lists %o as %s", (names, text) => {
    expect(clipListText(names)).toBe(text);
  });

  it.each<[string[], string]>([
    [["k"], "Kick plays silence: drums/kick.wav is missing from the project's assets folder"],
    [["u"], "Audio plays silence: drums/kick.wav is missing from the project's assets folder"],
    [["gone"], "Unknown clip plays silence: drums/kick.wav is missing from the project's assets folder"],
    [["t", "s", "k"], "Kick, snare and Tom play silence: drums/kick.wav is missing from the project's assets folder"],
    [
      ["t", "s", "k", "h", "u"],
      "Audio, Hat and 3 more clips play silence: drums/kick.wav is missing from the project's assets folder",
    ],
  ])("tells a failure of %o whole", (clips, message) => {
    expect(loadFailureMessage(failure(clips), document)).toBe(message);
  });

  it("tells each clip its own failures, each once", () => {
    const five = failure(["t", "s", "k", "h", "u"]);
    const changed = { ...failure(["k"], { type: "changed" }), path: "kick2.wav" };
    const byClip = loadFailureMessagesByClip([five, changed, five], document);
    expect(byClip.get("k")).toEqual([
      "Kick plays silence: drums/kick.wav is missing from the project's assets folder",
      "Kick plays silence: kick2.wav isn't the file it was imported or last reloaded from",
    ]);
    expect(byClip.get("s")).toEqual([
      "snare plays silence: drums/kick.wav is missing from the project's assets folder",
    ]);
    expect(byClip.has("gone")).toBe(false);
    expect(byClip.size).toBe(5);
  });
});
