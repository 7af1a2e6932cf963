// The row under a project window's columns that lists what is wrong with the project; choosing a problem
// takes the window to where it is.
import { createMemo, For, Show } from "solid-js";
import { writeClipboardText } from "../app/clipboard_routing";
import { openPopupMenuFor } from "../controls/popup_menu";
import { useDocument } from "../stores/document/document_context";
import { useProcess } from "../stores/process/process_context";
import type { DiagnosticLocation, Severity } from "../vocabulary/diagnostic_messages";
import { problemItems, readLoadFailures } from "./problem_items";
import "./problems_panel.css";

// The diagnostics and load failures of the window's project.
export function useProblemItems() {
  const document = useDocument();
  const process = useProcess();
  const failures = createMemo(() => readLoadFailures(process.selectors.loadFailures()));
  return createMemo(() => problemItems(document.diagnostics, failures(), document.document));
}

// What the toolbar's problems button counts: the rows the panel lists.
export function useProblemCount() {
  const document = useDocument();
  const process = useProcess();
  const failures = createMemo(() => readLoadFailures(process.selectors.loadFailures()).length);
  return () => document.diagnostics.length + failures();
}

export interface ProblemsItemProps {
  severity: Severity;
  message: string;
  onSelect: () => void;
}

export function ProblemsItem(props: ProblemsItemProps) {
  return (
    <li
      class="problems-item"
      role="button"
      tabindex={0}
      onClick={() => props.onSelect()}
      onKeyDown={(event) => {
        if (event.key !== "Enter" && event.key !== " ") return;
        event.preventDefault();
        props.onSelect();
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        const message = props.message;
        openPopupMenuFor(event, [
          {
            type: "item",
            text: "Copy",
            action: () =>
              writeClipboardText(message).catch((error: unknown) =>
                console.error("Could not copy the problem:", error),
              ),
          },
        ]);
      }}
    >
      <span class={`problems-dot ${props.severity}`} />
      <span class="problems-message">{props.message}</span>
    </li>
  );
}

export function ProblemsPanel(props: { onSelect: (location: DiagnosticLocation) => void }) {
  const items = useProblemItems();
  return (
    <div class="problems-panel">
      <div class="problems-header">Problems ({items().length})</div>
      <Show when={items().length > 0} fallback={<div class="problems-empty">No problems</div>}>
        <ul class="problems-list">
          <For each={items()}>
            {(item) => (
              <ProblemsItem
                severity={item.severity}
                message={item.message}
                onSelect={() => props.onSelect(item.location)}
              />
            )}
          </For>
        </ul>
      </Show>
    </div>
  );
}
