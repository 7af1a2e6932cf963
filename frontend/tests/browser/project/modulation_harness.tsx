// What the modulation panel's browser tests put into a page (bundled by global_setup.ts with the Solid
// plugin), as `window.__vessikModulation`: a target view over a clip with many driven inputs in a short
// scrolling box, the window's reveal requests, and the flashes the groups played.
import { createSignal } from "solid-js";
import { render } from "solid-js/web";
import type { InputPath } from "../../../src/backend/protocol/values";
import { createModulationMapping, ModulationMappingContext } from "../../../src/modulation/mapping";
import { ModTargetView } from "../../../src/project/modulation_panel/mod_target_view";
import type { RevealedTarget } from "../../../src/project/selection_model";
import { installContexts } from "../../../src/stores/document/context_registry";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { clipState, documentAnswer, documentView } from "../../support/document_builder";
import { fakeProjectId, ok } from "../../support/fake_backend";

const record = {
  // The index of the group of every flash that started.
  flashes: [] as number[],
  revealed: 0,
};

const inputName = (index: number) => `in${index}`;

function clipWithInputs(count: number) {
  const names = Array.from({ length: count }, (_, index) => inputName(index));
  return clipState({
    clip: {
      name: "Main",
      core_inputs: Object.fromEntries(
        names.map((name) => [
          name,
          { name, default_value: { type: "decimal", value: 0 }, min: 0, max: 1, modulation: null, drag: null },
        ]),
      ),
      connections: {
        modulations: names.map((input) => ({ target: { type: "core_input", input }, base: null, sources: [] })),
        outputs: [],
      },
    },
  });
}

const [revealed, setRevealed] = createSignal<RevealedTarget | null>(null);

function mountTargets(count: number): void {
  // This bundle has a registry of its own, apart from the page's.
  installContexts([]);
  globalThis.__vessikFake.onQuery(
    "project.document",
    ok(documentAnswer(documentView({ clips: { main: clipWithInputs(count) } }), 5)),
  );
  const host = document.createElement("div");
  host.id = "targets";
  host.style.cssText = "position: fixed; left: 0; top: 0; width: 360px; height: 300px; overflow: auto";
  host.addEventListener("animationstart", (event) => {
    const group = event.target instanceof Element && event.target.closest(".mod-target-group");
    if (!group || group !== event.target) return;
    record.flashes.push([...host.querySelectorAll(".mod-target-group")].indexOf(group));
  });
  document.body.append(host);
  render(
    () => (
      <ModulationMappingContext.Provider value={createModulationMapping()}>
        <DocumentProvider id={fakeProjectId}>
          <ModTargetView
            clipId="main"
            onSelectSource={() => {}}
            revealed={revealed()}
            onRevealed={() => {
              record.revealed += 1;
              setRevealed(null);
            }}
          />
        </DocumentProvider>
      </ModulationMappingContext.Provider>
    ),
    host,
  );
}

// A new request every time, as the window makes them.
function reveal(index: number): void {
  const target: InputPath = { type: "core_input", input: inputName(index) };
  setRevealed({ target });
}

const modulation = { record, mountTargets, reveal };

declare global {
  var __vessikModulation: typeof modulation;
}

globalThis.__vessikModulation = modulation;
