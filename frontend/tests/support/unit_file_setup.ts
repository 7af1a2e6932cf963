// Runs before each unit test file. The files share a worker and, in the "dom" project, one jsdom window (see
// vite.config.ts), so each file starts from what a worker of its own would give it: a fresh module graph,
// hence fresh module state (caches, registries, stores) and mocks that reach every importer; and when it
// ends, real timers, no stubbed globals and an empty document.
import { afterAll, vi } from "vitest";

// Solid's development build marks the global object when it loads, and warns of several copies when it
// finds the mark: each file's own copy is the only one in use.
Reflect.deleteProperty(globalThis, "Solid$$");
vi.resetModules();

afterAll(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  if (typeof document === "undefined") return;
  for (const element of [document.documentElement, document.head, document.body]) {
    for (const name of element.getAttributeNames()) element.removeAttribute(name);
  }
  document.head.replaceChildren();
  document.body.replaceChildren();
});
