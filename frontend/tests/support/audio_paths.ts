// Answers the back end's questions of an audio import: what each path holds (paths it was not told of hold
// nothing readable) and where the project is saved.
import type { AudioImport } from "../../src/backend/protocol/answers";
import { ok, type FakeBackend } from "./fake_backend";

export function answerAudioPaths(
  fake: FakeBackend,
  holds: Record<string, AudioImport>,
  projectPath: string | null = "/music/song.corvane",
): void {
  fake.onQuery("asset.audio_import", (query) => {
    const path = (query as { path: string }).path;
    return ok({ type: "audio_import", import: holds[path] ?? { kind: "unsupported" } });
  });
  fake.onQuery("project.path", () => ok({ type: "path", path: projectPath }));
}

export const audioFile: AudioImport = { kind: "file" };
