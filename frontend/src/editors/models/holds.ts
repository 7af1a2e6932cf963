// The holds a core model made in the pending edits, so that it can release them all when it goes away.
import { onCleanup } from "solid-js";
import type { AudioEditPhase } from "../../stores/document/audio_clip";
import type { PendingEdits } from "../../stores/document/pending_edits";

export type EditPhase = AudioEditPhase;

export function createHolds(pending: PendingEdits) {
  const releases = new Map<string, () => void>();
  onCleanup(() => {
    for (const release of releases.values()) release();
    releases.clear();
  });
  return {
    hold(key: string, value: unknown): void {
      releases.set(key, pending.hold(key, value));
    },
    drop(key: string): void {
      releases.delete(key);
      pending.drop(key);
    },
    // A commit replaces the hold itself; its release would then be a no-op.
    forget(key: string): void {
      releases.delete(key);
    },
  };
}
