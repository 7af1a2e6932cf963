// Entries of the back end's error log for tests: logged once at 14:20:07 unless a test says otherwise.
import type { LoggedError } from "../../src/backend/protocol/events";

export function loggedError(id: number, fields: Partial<LoggedError> = {}): LoggedError {
  return {
    id,
    message: `error ${id}`,
    target: "vessik::engine",
    fields: [],
    first_at: "2026-03-01T14:20:07.123Z",
    last_at: "2026-03-01T14:20:07.123Z",
    count: 1,
    ...fields,
  };
}
