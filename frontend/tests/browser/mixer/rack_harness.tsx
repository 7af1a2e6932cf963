// What the mixer's browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikRack`: the rack of one channel of a clip, in a box of the mixer's lower area; and a channel
// strip with plain props in a scrolling box laid out as the mixer overview.
import { render } from "solid-js/web";
import type { ChannelView } from "../../../src/backend/protocol/answers";
import { ChannelStrip } from "../../../src/mixer/channel_strip";
import { createDeviceClipboard } from "../../../src/mixer/devices/device_clipboard";
import { createPitchZoom } from "../../../src/mixer/meters/pitch_zoom";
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

// A stereo strip of `count` gain devices in a box `height` px high that scrolls as the overview does.
function mountStrip(count: number, height: number): void {
  const scroller = document.createElement("div");
  scroller.id = "overview";
  scroller.style.cssText =
    `position: fixed; left: 0; top: 0; width: 120px; height: ${height}px; overflow: auto; ` +
    `--mixer-overview-padding: 4px; --mixer-overview-background: var(--inset-color); ` +
    `--mixer-overview-visible-height: ${height}px; background: var(--mixer-overview-background)`;
  const strips = document.createElement("div");
  strips.style.cssText = "display: flex; padding: var(--mixer-overview-padding); min-height: 100%";
  scroller.append(strips);
  document.body.append(scroller);
  const stereo = { type: "audio", value: "stereo" } as const;
  const devices = Array.from({ length: count }, (_, index) => ({
    step: `s${index}`,
    name: `Gain ${index + 1}`,
    outputDataType: stereo,
  }));
  render(
    () => (
      <ChannelStrip
        name="Strip"
        isOutput
        inputDataType={stereo}
        outputDataType={stereo}
        upmixedInputs={[]}
        problems={{ messages: [], severity: "error" }}
        rms={() => []}
        peak={() => []}
        notes={() => undefined}
        pitchZoom={createPitchZoom()}
        devices={devices}
        selectedDeviceStep={undefined}
        selected={false}
        onRename={() => {}}
        onClick={() => {}}
        onContextMenu={() => {}}
        onInputTypeClick={() => {}}
        onSelectDevice={() => {}}
        scroller={scroller}
      />
    ),
    strips,
  );
}

const rack = { mountRack, mountStrip };

declare global {
  var __vessikRack: typeof rack;
}

globalThis.__vessikRack = rack;
