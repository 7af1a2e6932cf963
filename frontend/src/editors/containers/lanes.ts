// What the choice and stack editors' roots carry of their lanes' body start: a line where the bodies start,
// or none while no lane is timed.
import type { JSX } from "solid-js";

export function lanesRoot(bodyStart: number | undefined): {
  classes: Record<string, boolean>;
  style: JSX.CSSProperties | undefined;
} {
  return bodyStart === undefined
    ? { classes: { "lanes-untimed": true }, style: undefined }
    : { classes: { "lanes-untimed": false }, style: { "--lanes-body-start": String(bodyStart) } };
}
