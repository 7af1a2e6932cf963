// The platform's updater: asks whether a newer release exists, downloads it, installs it and restarts the
// application. A platform that has one installs it with `installUpdater` before the page checks; the Linux shell
// has none, and its back end reports no release channel, so nothing asks there.

export interface AvailableUpdate {
  // The version running now, as the updater reports it.
  currentVersion: string;
  version: string;
  // Release notes in Markdown.
  body: string | null;
}

export interface Updater {
  // Null when the running version is current.
  check(): Promise<AvailableUpdate | null>;
  download(update: AvailableUpdate): Promise<void>;
  install(update: AvailableUpdate): Promise<void>;
  relaunch(): Promise<void>;
}

const missing = (): Promise<never> => Promise.reject(new Error("This build has no updater"));

const noUpdater: Updater = { check: missing, download: missing, install: missing, relaunch: missing };

let current: Updater = noUpdater;

export function updater(): Updater {
  return current;
}

// Null puts back the absent updater.
export function installUpdater(next: Updater | null): void {
  current = next ?? noUpdater;
}
