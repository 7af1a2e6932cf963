// Says that an instance's length is not known, with the reason's diagnostic as a marker.
import { createMemo, Show } from "solid-js";
import type { Diagnostic } from "../../backend/protocol/answers";
import { DiagnosticMarker } from "../../controls/diagnostic_marker";
import { isRecord } from "../../platform/narrow";
import { useDocument } from "../../stores/document/document_context";
import { clipLevelMessage } from "../../vocabulary/diagnostic_messages";
import "./thumb_overlays.css";

function asDiagnostic(because: unknown): Diagnostic | undefined {
  if (!isRecord(because) || (because["severity"] !== "error" && because["severity"] !== "warning")) return undefined;
  return because as Diagnostic;
}

export function UnknownLength(props: { class?: string; because?: unknown }) {
  const document = useDocument();
  const reason = createMemo(() => {
    const diagnostic = asDiagnostic(props.because);
    if (!diagnostic) return undefined;
    try {
      return { severity: diagnostic.severity, message: clipLevelMessage(diagnostic, document.document) };
    } catch (error) {
      // A reason of a kind this front end cannot word yet still leaves the label readable.
      console.warn("Could not word the reason of an unknown length", error);
      return undefined;
    }
  });
  return (
    <div class={`unknown-length ${props.class ?? ""}`}>
      <span class="unknown-length-label">Length unknown</span>
      <span class="unknown-length-marker">
        <Show when={reason()}>
          {(shown) => <DiagnosticMarker size={12} severity={shown().severity} problems={[shown().message]} />}
        </Show>
      </span>
    </div>
  );
}
