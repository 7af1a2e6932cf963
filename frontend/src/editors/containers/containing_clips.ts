// The clips that a target may not be given because they would then contain themselves: the target and every
// clip that holds an instance of it, directly or through others. Pure.
import type { ClipId } from "../../backend/protocol/values";
import type { DocumentModel } from "../../stores/document/model";
import { instanceClipId } from "../../vocabulary/input_paths";

export function containingClips(document: Pick<DocumentModel, "clips">, target: ClipId): Set<ClipId> {
  const holders = new Map<ClipId, ClipId[]>();
  for (const [holder, clip] of Object.entries(document.clips)) {
    for (const instance of Object.keys(clip.instances)) {
      const played = instanceClipId(clip, instance);
      if (played === undefined) continue;
      const list = holders.get(played);
      if (list) list.push(holder);
      else holders.set(played, [holder]);
    }
  }
  const found = new Set<ClipId>([target]);
  const queue: ClipId[] = [target];
  for (let next = queue.shift(); next !== undefined; next = queue.shift()) {
    for (const holder of holders.get(next) ?? []) {
      if (found.has(holder)) continue;
      found.add(holder);
      queue.push(holder);
    }
  }
  return found;
}
