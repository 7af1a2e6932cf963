import { createRoot } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AudioImporter, ImportPlace, ResolvedImport } from "../../../../src/project/drops/audio_import";
import type { DropPoint, FilesPayload } from "../../../../src/project/drops/drop_context";
import { createFileDropHandlers } from "../../../../src/project/drops/file_drop_target";

afterEach(() => vi.restoreAllMocks());

const point = (y: number): DropPoint => ({ clientX: 10, clientY: y });
const twoFiles: ResolvedImport = { items: [{ file: "/a.wav" }, { file: "/b.wav" }], skipped: [] };
const nothing: ResolvedImport = { items: [], skipped: [{ path: "/t.txt", reason: "no" }] };

// Resolutions the test settles by hand, per call.
function setUp() {
  const pending: { paths: readonly string[]; settle: (resolved: ResolvedImport) => void; fail: () => void }[] = [];
  const resolve = (paths: readonly string[]) =>
    new Promise<ResolvedImport>((settle, reject) => pending.push({ paths, settle, fail: () => reject(new Error("no")) }));
  const previews: (DropPoint | undefined)[] = [];
  const imported: { entries: unknown[]; place: ImportPlace }[] = [];
  const importer: AudioImporter = {
    importResolved: vi.fn(async (resolved: ResolvedImport) =>
      resolved.items.map((_, i) => ({ type: "clip" as const, id: `clip${i}` })),
    ),
    importPaths: vi.fn(),
  };
  const target = createRoot(() =>
    createFileDropHandlers(
      {
        onPreview: (at) => previews.push(at),
        placeAt: (at) => ({ parent: null, index: at.clientY }),
        onImported: (entries, place) => imported.push({ entries, place }),
      },
      importer,
      resolve,
    ),
  );
  const state = () => ({ over: target.over(), receiving: target.receiving(), count: target.loadableCount() });
  return { target, pending, previews, imported, importer, state };
}

const flush = () => new Promise((settled) => setTimeout(settled, 0));

describe("file drop target", () => {
  it("counts what the files would make and previews once they hold audio", async () => {
    const { target, pending, previews, state } = setUp();
    const payload: FilesPayload = { kind: "files", paths: ["/a.wav", "/b.wav"] };
    target.handlers.onEnter(payload);
    target.handlers.onHover(point(5));
    expect([state(), previews]).toEqual([{ over: true, receiving: false, count: 0 }, []]);
    pending[0]!.settle(twoFiles);
    await flush();
    target.handlers.onHover(point(6));
    expect([state(), previews]).toEqual([{ over: true, receiving: true, count: 2 }, [point(5), point(6)]]);
    target.handlers.onLeave();
    expect([state().over, state().receiving, previews.at(-1)]).toEqual([false, false, undefined]);
  });

  it("does not receive files that hold nothing loadable", async () => {
    const { target, pending, previews, state } = setUp();
    target.handlers.onEnter({ kind: "files", paths: ["/t.txt"] });
    pending[0]!.settle(nothing);
    await flush();
    target.handlers.onHover(point(5));
    expect([state(), previews]).toEqual([{ over: true, receiving: false, count: 0 }, []]);
  });

  it("ignores a resolution that arrives after the drag left", async () => {
    const { target, pending, state } = setUp();
    target.handlers.onEnter({ kind: "files", paths: ["/a.wav"] });
    target.handlers.onLeave();
    pending[0]!.settle(twoFiles);
    await flush();
    expect(state()).toEqual({ over: false, receiving: false, count: 0 });
  });

  it("asks once for a payload that enters again and drops, and imports where the drop lands", async () => {
    const { target, pending, imported, importer } = setUp();
    const payload: FilesPayload = { kind: "files", paths: ["/a.wav", "/b.wav"] };
    target.handlers.onEnter(payload);
    target.handlers.onLeave();
    target.handlers.onEnter(payload);
    pending[0]!.settle(twoFiles);
    target.handlers.onDrop(point(3), { kind: "files", paths: ["/a.wav", "/b.wav"] });
    await vi.waitFor(() => expect(imported).toHaveLength(1));
    expect(pending).toHaveLength(1);
    expect(importer.importResolved).toHaveBeenCalledWith(twoFiles, { parent: null, index: 3 });
    expect(imported[0]).toEqual({
      entries: [
        { type: "clip", id: "clip0" },
        { type: "clip", id: "clip1" },
      ],
      place: { parent: null, index: 3 },
    });
  });

  it("resolves afresh when the dropped paths differ or the remembered resolution failed", async () => {
    const { target, pending, imported } = setUp();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const failing: FilesPayload = { kind: "files", paths: ["/a.wav"] };
    target.handlers.onEnter(failing);
    pending[0]!.fail();
    await flush();
    target.handlers.onEnter(failing);
    expect(pending).toHaveLength(2);
    target.handlers.onDrop(point(0), { kind: "files", paths: ["/b.wav", "/a.wav"] });
    expect(pending.map((call) => call.paths)).toEqual([["/a.wav"], ["/a.wav"], ["/b.wav", "/a.wav"]]);
    pending[2]!.settle(twoFiles);
    await vi.waitFor(() => expect(imported).toHaveLength(1));
  });
});
