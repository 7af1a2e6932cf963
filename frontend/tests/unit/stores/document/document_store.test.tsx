import { cleanup, render } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";
import { createDocumentStore } from "../../../../src/stores/document/document_store";
import { convertDocument, convertUpdate } from "../../../../src/stores/document/model";
import { clipState, clipsUpdate, documentView, manyClips, properties } from "../../../support/document_builder";

afterEach(cleanup);

function twoHundredClips() {
  return createDocumentStore(convertDocument(documentView({ clips: manyClips(200) })));
}

function renamed(index: number, name: string) {
  const state = manyClips(index + 1)[`clip-${index}`]!;
  return { ...state, clip: { ...state.clip, name } };
}

describe("document store", () => {
  it("leaves every other clip object identical when an update touches one clip", () => {
    const { store, applyUpdate } = twoHundredClips();
    const before = { ...store.clips };
    const touchedChannels = store.clips["clip-3"]!.mixer.channels;

    applyUpdate(convertUpdate(clipsUpdate({ "clip-3": renamed(3, "Bass") })));

    expect(store.clips["clip-3"]!.name).toBe("Bass");
    // The touched clip's unchanged parts keep their identity too.
    expect(store.clips["clip-3"]!.mixer.channels).toBe(touchedChannels);
    const changed = Object.keys(before).filter((id) => store.clips[id] !== before[id]);
    expect(changed).toEqual([]);
    expect(Object.keys(store.clips)).toHaveLength(200);
  });

  it("does not run a view of an untouched clip again", () => {
    const { store, applyUpdate, replace, selectors } = twoHundredClips();
    const runs: Record<string, number> = {};
    function ClipLabel(props: { id: string }) {
      return (
        <span>
          {(() => {
            runs[props.id] = (runs[props.id] ?? 0) + 1;
            return `${selectors.clipName(props.id)} / ${store.clips[props.id]?.mixer.channels["main"]?.name}`;
          })()}
        </span>
      );
    }
    const { container } = render(() => (
      <>
        <ClipLabel id="clip-7" />
        <ClipLabel id="clip-8" />
      </>
    ));
    expect(runs).toEqual({ "clip-7": 1, "clip-8": 1 });

    applyUpdate(convertUpdate(clipsUpdate({ "clip-8": renamed(8, "Lead"), "clip-9": renamed(9, "Pad") })));
    expect(runs).toEqual({ "clip-7": 1, "clip-8": 2 });
    expect(container.textContent).toBe("Clip 7 / MainLead / Main");

    // A full replacement that changes nothing in clip 7 leaves its view alone as well.
    const clip7 = store.clips["clip-7"];
    replace(convertDocument(documentView({ clips: { ...manyClips(200), "clip-8": renamed(8, "Keys") } })));
    expect(runs).toEqual({ "clip-7": 1, "clip-8": 3 });
    expect(store.clips["clip-7"]).toBe(clip7);
    expect(container.textContent).toBe("Clip 7 / MainKeys / Main");
  });

  it("removes a clip updated to null, leaves absent clips and sets present properties and tree", () => {
    const { store, applyUpdate, selectors } = createDocumentStore(
      convertDocument(documentView({ clips: { a: clipState({ clip: { name: "A" } }), b: clipState() } })),
    );
    const untouched = store.clips["b"];
    const tempo90 = { type: "decimal", value: 90 } as const;
    applyUpdate(
      convertUpdate(
        clipsUpdate(
          { a: null, c: clipState({ clip: { name: "C" } }) },
          {
            properties: properties({ name: "Renamed", context_values: [{ context: "tempo", value: tempo90 }] }),
            tree: {
              folders: { f: { name: "F", children: [{ type: "clip", id: "b" }] } },
              top_level: [{ type: "folder", id: "f" }],
            },
          },
        ),
      ),
    );
    expect(Object.keys(store.clips).sort()).toEqual(["b", "c"]);
    expect(store.clips["b"]).toBe(untouched);
    expect(selectors.clip("a")).toBeUndefined();
    expect(selectors.clipName("c")).toBe("C");
    expect(selectors.clipName("b")).toBeNull();
    expect(store.name).toBe("Renamed");
    expect(store.contextValues).toEqual({ tempo: { type: "decimal", value: 90 } });
    expect(store.topLevel).toEqual([{ type: "folder", id: "f" }]);
    expect(store.folders["f"]?.children).toEqual([{ type: "clip", id: "b" }]);
  });
});
