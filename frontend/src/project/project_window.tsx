// The page of a project window ("/project/:project_id"; the route parameter, the window's label and the
// project's identifier are one text): the project's stores around its view, and the prompt for unsaved
// changes when the window is asked to close.
import { useParams } from "@solidjs/router";
import { onCleanup, onMount } from "solid-js";
import { onCloseRequested } from "../platform/window";
import { DocumentProvider, useDocument } from "../stores/document/document_context";
import { ViewStateProvider } from "../stores/document/view_state";
import { ProcessProvider } from "../stores/process/process_context";
import { promptBeforeClose } from "./close_prompt";
import { ProjectView } from "./project_view";

// Hands the loaded document's name up to the close prompt, which lives outside the document's provider.
function DocumentName(props: { report: (name: (() => string) | undefined) => void }) {
  const document = useDocument();
  props.report(() => document.document.name);
  onCleanup(() => props.report(undefined));
  return null;
}

export function ProjectWindow() {
  const project = useParams<{ project_id: string }>().project_id;
  let documentName: (() => string) | undefined;
  onMount(() => {
    const unlisten = onCloseRequested((request) => promptBeforeClose(project, request, () => documentName?.()));
    onCleanup(unlisten);
  });
  return (
    <DocumentProvider id={project}>
      <DocumentName report={(name) => (documentName = name)} />
      <ViewStateProvider id={project}>
        <ProcessProvider id={project}>
          <ProjectView />
        </ProcessProvider>
      </ViewStateProvider>
    </DocumentProvider>
  );
}
