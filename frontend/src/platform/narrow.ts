// Checks for values that arrive from the shell as parsed JSON of unknown shape.

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function isStringList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === "string");
}

// The value as JSON text for an error message; texts that cannot be written say so.
export function describe(value: unknown): string {
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

export function malformed(what: string, value: unknown): Error {
  return new Error(`malformed ${what} from the shell: ${describe(value)}`);
}

// What a caught value says: its message when it has one, else the value as text.
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (isRecord(error) && typeof error["message"] === "string") return error["message"];
  return String(error);
}
