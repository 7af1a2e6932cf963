import { useDocument } from "../../stores/document/document_context";
import { type AudioImporter, createAudioImporter } from "./audio_import";

// The importer of the window's project, whose transaction resolves once the window's document holds it.
export function useAudioImporter(): AudioImporter {
  const document = useDocument();
  return createAudioImporter(document.project_id, (description, body) => document.actions.transaction(description, body));
}
