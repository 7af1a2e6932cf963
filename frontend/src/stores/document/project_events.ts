// Listening to the back end's events about one project: events of other projects never reach the handler.
import type { ProjectEventName, ProjectEventPayloads } from "../../backend/protocol/events";
import type { ProjectId } from "../../backend/protocol/values";
import { isRecord } from "../../platform/narrow";
import { listen, type Unlisten } from "../../platform/shell";

export function listenProject<K extends ProjectEventName>(
  name: K,
  project: ProjectId,
  handler: (payload: ProjectEventPayloads[K]) => void,
): Unlisten {
  return listen(name, (payload) => {
    if (isRecord(payload) && payload["project"] === project) handler(payload as unknown as ProjectEventPayloads[K]);
  });
}
