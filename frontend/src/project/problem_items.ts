// The problems panel's rows: the document's diagnostics, then the audio files the engine failed to load. Pure.
import type { Diagnostic } from "../backend/protocol/answers";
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

// A diagnostic of a kind this front end doesn't know still gets a row, so the count and the list agree.
function diagnosticText(diagnostic: Diagnostic, document: DocumentModel): string {
  try {
    return clipLevelMessage(diagnostic, document);
  } catch (error) {
    console.error("Could not describe a diagnostic:", error);
    return "Unknown problem";
  }
}

export function problemItems(
  diagnostics: readonly Diagnostic[],
  loadFailures: readonly LoadFailure[],
  document: DocumentModel,
): ProblemItem[] {
  return [
    ...diagnostics.map((diagnostic) => ({
      severity: diagnostic.severity,
      message: diagnosticText(diagnostic, document),
      location: locationOf(diagnostic),
    })),
    ...loadFailures.map(
      (failure): ProblemItem => ({
        severity: "error",
        message: loadFailureMessage(failure, document),
        location: { type: "clips", clips: failure.clips },
      }),
    ),
  ];
}
