// What a project without clips shows in place of a clip editor: a drop zone and button that import audio, and
// the empty clip kinds to start with. What it creates goes to `onCreated`, so the window can select it.
import { For } from "solid-js";
import type { ClipTreeEntry } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import { clipKindLabels } from "../../vocabulary/labels";
import { chooseAudioFiles } from "../drops/audio_import";
import { useFileDropTarget } from "../drops/file_drop_target";
import { useAudioImporter } from "../drops/use_audio_importer";
import type { CreatableKind } from "./creatable_kinds";
import { importLabel } from "./explorer_model";
import { clipKindIcons } from "./kind_icons";
import "./welcome.css";

export interface WelcomeProps {
  onCreated: (entries: ClipTreeEntry[]) => void;
}

export const welcomeKinds: readonly CreatableKind[] = ["sequence", "choice", "loop", "stack", "timeline"];

export const dropAudioTitle = "Drop audio files or a folder here";

export function Welcome(props: WelcomeProps) {
  const document = useDocument();
  const importer = useAudioImporter();
  const drop = useFileDropTarget({
    placeAt: () => ({ parent: null, index: null }),
    onImported: (entries) => props.onCreated(entries),
  });

  async function importAudio(): Promise<void> {
    const paths = await chooseAudioFiles(true);
    if (!paths) return;
    props.onCreated(await importer.importPaths(paths, null));
  }

  async function create(kind: CreatableKind): Promise<void> {
    const id = await document.actions.insertNewClip({ kind }, null, null);
    if (id) props.onCreated([{ type: "clip", id }]);
  }

  return (
    <div ref={drop.ref} class="welcome" classList={{ "drag-over": drop.over(), receiving: drop.receiving() }}>
      <section class="welcome-import">
        <div class="welcome-import-icon">
          {(() => {
            const Icon = clipKindIcons.audio;
            return <Icon aria-hidden="true" />;
          })()}
        </div>
        <p class="welcome-import-title">{drop.receiving() ? importLabel(drop.loadableCount()) : dropAudioTitle}</p>
        <button
          type="button"
          class="btn welcome-import-button"
          onClick={() => void importAudio().catch((error: unknown) => console.error("Could not import audio:", error))}
        >
          Import Audio…
        </button>
      </section>
      <section class="welcome-kinds">
        <h2 class="welcome-kinds-title">Or start with an empty clip</h2>
        <ul class="welcome-kind-list">
          <For each={welcomeKinds}>
            {(kind) => {
              const Icon = clipKindIcons[kind];
              return (
                <li>
                  <button
                    type="button"
                    class="welcome-kind"
                    onClick={() =>
                      void create(kind).catch((error: unknown) => console.error("Could not create the clip:", error))
                    }
                  >
                    <span class="welcome-kind-icon">
                      <Icon aria-hidden="true" />
                    </span>
                    <span class="welcome-kind-name">{clipKindLabels[kind].label}</span>
                    <span class="welcome-kind-description">{clipKindLabels[kind].description}</span>
                  </button>
                </li>
              );
            }}
          </For>
        </ul>
      </section>
    </div>
  );
}
