// The stream conditions of one clip to show as badges, newest first, on the window's stream-health clock, so
// that a badge goes about six seconds after its last report and no timer runs while none shows.
import type { Accessor } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import { createStreamHealthClock } from "../../controls/stream_health_clock";
import { useProcess } from "../../stores/process/process_context";
import type { ConditionTime } from "../../stores/process/stream_health";

export function useStreamHealthBadges(clip: ClipId): Accessor<ConditionTime[]> {
  const process = useProcess();
  const clock = createStreamHealthClock(() => {
    const health = process.selectors.streamHealth(clip);
    return health ? { [clip]: health } : {};
  });
  return () => clock(clip).active;
}
