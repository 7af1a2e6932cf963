// What the browser tests put into a page before its own scripts run (bundled by global_setup.ts): the fake
// shell and back end as `window.__vessik`, reachable from the test as `window.__vessikFake`, and the client
// and platform layer as `window.__vessikProbe`, so a test can drive them from inside the page.
import * as client from "../../../src/backend/client";
import { Channel } from "../../../src/platform/channel";
import * as shell from "../../../src/platform/shell";
import * as window from "../../../src/platform/window";
import { installFakeBackend, ok, refused, type FakeBackend, type FakeBackendOptions } from "../../support/fake_backend";
import { projectWindowAnswers } from "../../support/project_window_answers";

const probe = { client, Channel, shell, window, ok, refused };

declare global {
  var __vessikFakeOptions: FakeBackendOptions | undefined;
  var __vessikFake: FakeBackend;
  var __vessikProbe: typeof probe;
}

globalThis.__vessikFake = installFakeBackend(globalThis.__vessikFakeOptions ?? {});
// What every window asks as it starts, answered so that the page mounts.
globalThis.__vessikFake.onQuery("contexts", ok({ type: "contexts", contexts: [] }));
globalThis.__vessikFake.onQuery("distribution_channel", ok({ type: "distribution_channel", channel: null }));
globalThis.__vessikFake.onQuery("recents", ok({ type: "recents", recents: [] }));
globalThis.__vessikFake.onQuery("examples", ok({ type: "examples", examples: [] }));
// The settings window's: default settings and no output device.
globalThis.__vessikFake.onQuery(
  "settings",
  ok({
    type: "settings",
    settings: { default_authors: [], output_device: null, buffer_size: null, unsaved_reason: null },
  }),
);
globalThis.__vessikFake.onQuery("output_devices", ok({ type: "output_devices", devices: [], default_device: null }));
// A project window's page also asks for its project: an empty one, with the engine running none.
for (const [kind, reply] of Object.entries(projectWindowAnswers())) globalThis.__vessikFake.onQuery(kind, reply);
globalThis.__vessikProbe = probe;
