// A scripted stand-in for the platform's updater, installed as the page's updater: by default it finds
// `release` and every step succeeds.
import { installUpdater, type AvailableUpdate, type Updater } from "../../src/platform/updater";
import { updateState } from "../../src/updates/updates";

export const release: AvailableUpdate = { currentVersion: "0.22.0", version: "0.23.0", body: "## Faster\n" };

// Each operation does what the test's script says, and records the window's status as it starts.
export function fakeUpdater(behaviour: Partial<Record<keyof Updater, () => Promise<unknown>>> = {}) {
  const calls: string[] = [];
  const run =
    <T,>(name: keyof Updater, otherwise: T) =>
    async (): Promise<T> => {
      calls.push(`${name} while ${updateState.status}`);
      const scripted = behaviour[name];
      return scripted ? ((await scripted()) as T) : otherwise;
    };
  const updater: Updater = {
    check: run("check", release as AvailableUpdate | null),
    download: run("download", undefined),
    install: run("install", undefined),
    relaunch: run("relaunch", undefined),
  };
  installUpdater(updater);
  return calls;
}
