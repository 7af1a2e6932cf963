// The problems panel's rows: the document's diagnostics, then the audio files the engine failed to load. Pure.
import type { Diagnostic } from "../backend/protocol/answers";
import { describe, isRecord, isStringList } from "../platform/narrow";
import type { DocumentModel } from "../stores/document/model";
import {
  clipLevelMessage,
  locationOf,
  type DiagnosticLocation,
  type Severity,
} from "../vocabulary/diagnostic_messages";
import { loadFailureMessage, type LoadFailure } from "../vocabulary/load_failures";

export interface ProblemItem {
  severity: Severity;
  message: string;
  location: DiagnosticLocation;
}

// A problem of a kind this front end doesn't know still gets a row, so the count and the list agree.
function problemText(describeProblem: () => string): string {
  try {
    return describeProblem();
  } catch (error) {
    console.error("Could not describe a problem:", error);
    return "Unknown problem";
  }
}

// The engine's load failures as sent; one without its asset, path, cause or clips is left out.
export function readLoadFailures(values: readonly unknown[]): LoadFailure[] {
  const failures: LoadFailure[] = [];
  for (const value of values) {
    if (
      isRecord(value) &&
      typeof value["asset"] === "string" &&
      typeof value["path"] === "string" &&
      isRecord(value["cause"]) &&
      typeof value["cause"]["type"] === "string" &&
      isStringList(value["clips"])
    ) {
      failures.push(value as unknown as LoadFailure);
    } else {
      console.error(`Ignoring a malformed load failure: ${describe(value)}`);
    }
  }
  return failures;
}

export function problemItems(
  diagnostics: readonly Diagnostic[],
  loadFailures: readonly LoadFailure[],
  document: DocumentModel,
): ProblemItem[] {
  return [
    ...diagnostics.map((diagnostic) => ({
      severity: diagnostic.severity,
      message: problemText(() => clipLevelMessage(diagnostic, document)),
      location: locationOf(diagnostic),
    })),
    ...loadFailures.map(
      (failure): ProblemItem => ({
        severity: "error",
        message: problemText(() => loadFailureMessage(failure, document)),
        location: { type: "clips", clips: failure.clips },
      }),
    ),
  ];
}
