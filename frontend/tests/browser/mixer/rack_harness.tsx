// What the device rack's browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikRack`: the rack of one channel of a clip, in a box of the mixer's lower area.
import { render } from "solid-js/web";
import type { ChannelView } from "../../../src/backend/protocol/answers";
import { createDeviceClipboard } from "../../../src/mixer/devices/device_clipboard";
import { ChannelDeviceRack } from "../../../src/mixer/rack/channel_device_rack";
import { createModulationMapping, ModulationMappingContext } from "../../../src/modulation/mapping";
import { installContexts } from "../../../src/stores/document/context_registry";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { ProcessProvider } from "../../../src/stores/process/process_context";
import { clipState, documentAnswer, documentView } from "../../support/document_builder";
import { fakeProjectId, ok } from "../../support/fake_backend";

// Mounts the rack of the clip "main"'s only channel, "ch", fed by the clip's own core output as upmixed when
// `upmixed` holds.
function mountRack(shown: ChannelView, upmixed: boolean): void {
  // This bundle has a registry of its own, apart from the page's.
  installContexts([]);
  const fake = globalThis.__vessikFake;
  const main = clipState({
    clip: { name: "Main" },
    mixer: { channels: ["ch"], outputs: ["ch"] },
    channels: { ch: shown },
  });
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips: { main } }), 5)));
  const from = { type: "source", source: { type: "core_output" } };
  const upmixes = upmixed ? [{ clip: "main", channel: "ch", from }] : [];
  fake.onQuery("project.channel_upmixes", ok({ type: "channel_upmixes", upmixes }));
  const host = document.createElement("div");
  host.id = "rack";
  host.style.cssText = "position: fixed; left: 0; top: 0; width: 700px; height: 200px";
  document.body.append(host);
  render(
    () => (
      <ModulationMappingContext.Provider value={createModulationMapping()}>
        <DocumentProvider id={fakeProjectId}>
          <ProcessProvider id={fakeProjectId}>
            {(() => {
              const clipboard = createDeviceClipboard(() => "main");
              return (
                <ChannelDeviceRack
                  clip="main"
                  channel="ch"
                  selectedEffectStep={undefined}
                  onSelectEffect={() => {}}
                  clipboard={clipboard}
                />
              );
            })()}
          </ProcessProvider>
        </DocumentProvider>
      </ModulationMappingContext.Provider>
    ),
    host,
  );
}

const rack = { mountRack };

declare global {
  var __vessikRack: typeof rack;
}

globalThis.__vessikRack = rack;
