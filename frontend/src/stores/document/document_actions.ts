// The document actions of a project window: one method per kind of edit, each sending its one mutation and
// resolving once the window's document holds the change, so a caller that reads the document afterwards sees
// it; and labelled transactions of several edits.
import { mutateProject, sendCommand } from "../../backend/client";
import type { ProjectMutation } from "../../backend/protocol/project_mutation";
import type { MutationData } from "../../backend/protocol/reply";
import type {
  AssetId,
  ClipId,
  InputPath,
  ModulationMapping,
  ProjectId,
  ScalarValue,
  Source,
} from "../../backend/protocol/values";
import { makeEditMethods, type EditMethods } from "./edit_methods";
import type { Previews } from "./previews";
import { TransactionBuilder } from "./transaction_builder";

export interface DocumentActions extends EditMethods<true> {
  // Runs `body` with a new builder, then commits the group; resolves with what `body` returned once the
  // window's document holds the group.
  transaction<T>(description: string, body: (builder: TransactionBuilder) => T | Promise<T>): Promise<T>;
}

export interface DocumentActionsOptions {
  project: ProjectId;
  reached(revision: number): Promise<void>;
  previews: Previews;
}

// The back end answers every accepted project mutation with its revision; mutateProject refuses one without.
function revisionOf(reply: MutationData): number {
  if (reply.revision === null) throw new Error("A project mutation reported no revision");
  return reply.revision;
}

export function createDocumentActions(options: DocumentActionsOptions): DocumentActions {
  const { project, reached, previews } = options;

  async function applyEdit(mutation: ProjectMutation): Promise<void> {
    const reply = await mutateProject(project, mutation);
    await reached(revisionOf(reply));
  }

  // A released drag's edit: on failure the engine returns to the document's value before the error is passed
  // on; either way the preview gives way to the document's value.
  async function endPreview(edit: ProjectMutation, cancel: () => Promise<unknown>, clear: () => void) {
    try {
      await applyEdit(edit);
    } catch (error) {
      await cancel().catch((cancelError: unknown) => console.error("Could not cancel a preview:", cancelError));
      throw error;
    } finally {
      clear();
    }
  }

  const edits = makeEditMethods<true>(async (record, result) => {
    await applyEdit(record);
    return result;
  });

  return {
    ...edits,
    async setModulationMapping(clip: ClipId, source: Source, target: InputPath, mapping: ModulationMapping) {
      await endPreview(
        { action: "set_modulation_mapping", clip, source, target, mapping },
        () =>
          sendCommand({
            scope: "audio_engine",
            command: { action: "preview_modulation_depth", clip, source, target, phase: { type: "cancel" } },
          }),
        () => previews.clearDepth(clip, target, source),
      );
    },
    async setInputValue(clip: ClipId, target: InputPath, value: ScalarValue) {
      await endPreview(
        { action: "set_input_value", clip, target, value },
        () =>
          sendCommand({
            scope: "audio_engine",
            command: { action: "preview_input_value", clip, target, phase: { type: "cancel" } },
          }),
        () => previews.clearInput(clip, target),
      );
    },
    async transaction<T>(description: string, body: (builder: TransactionBuilder) => T | Promise<T>) {
      const builder = new TransactionBuilder(project);
      const result = await body(builder);
      await reached(revisionOf(await builder.commit(description)));
      return result;
    },
  };
}

// Reloads the asset's file; true when that changed it. Does not wait for the document.
export async function reloadAsset(project: ProjectId, asset: AssetId): Promise<boolean> {
  const reply = await mutateProject(project, { action: "reload_asset", id: asset });
  return reply.changed;
}
