import { cleanup, render } from "@solidjs/testing-library";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import {
  clientPoint,
  createDropDispatcher,
  type DragPayload,
  type DropPoint,
  type DropTargetHandlers,
  filesPayload,
  followSystemDrags,
  useDragSource,
  useDropTarget,
} from "../../../../src/project/drops/drop_context";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";

let fake: FakeBackend;
beforeAll(() => {
  fake = installFakeBackend();
});
afterAll(() => uninstallFakeBackend());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// An outer element holding an inner one; a point's x names the element under it: 0 none, 1 outer, 2 inner.
function scene() {
  const outer = document.createElement("div");
  const inner = document.createElement("div");
  const innerChild = document.createElement("span");
  outer.append(inner);
  inner.append(innerChild);
  const calls: string[] = [];
  const dispatcher = createDropDispatcher((point) => [null, outer, innerChild][point.clientX] ?? null);
  const record = (name: string): DropTargetHandlers => {
    const handlers = {
      onEnter: (payload: DragPayload) => calls.push(`${name} enter ${payload.kind}`),
      onHover: (point: DropPoint) => calls.push(`${name} hover ${point.clientX}`),
      onLeave: () => calls.push(`${name} leave`),
      onDrop: (point: DropPoint, payload: DragPayload) => calls.push(`${name} drop ${payload.kind} ${point.clientX}`),
    };
    return { files: handlers, clip: handlers };
  };
  return { outer, inner, calls, dispatcher, record };
}

const at = (x: number): DropPoint => ({ clientX: x, clientY: 0 });
const files: DragPayload = { kind: "files", paths: ["/a.wav"] };

describe("drop routing", () => {
  it("leaves the outer target before entering the inner one, and the inner before the outer again", () => {
    const { outer, inner, calls, dispatcher, record } = scene();
    dispatcher.register(outer, record("outer"));
    dispatcher.register(inner, record("inner"));
    dispatcher.enter(at(1), files);
    dispatcher.over(at(2));
    dispatcher.over(at(1));
    dispatcher.over(at(0));
    expect(calls).toEqual([
      "outer enter files",
      "outer hover 1",
      "outer leave",
      "inner enter files",
      "inner hover 2",
      "inner leave",
      "outer enter files",
      "outer hover 1",
      "outer leave",
    ]);
  });

  it("gives a drop to the target after its leave, and forgets the drag", () => {
    const { inner, calls, dispatcher, record } = scene();
    dispatcher.register(inner, record("inner"));
    dispatcher.enter(at(2), files);
    dispatcher.drop(at(2), files);
    dispatcher.over(at(2));
    expect(calls).toEqual(["inner enter files", "inner hover 2", "inner leave", "inner drop files 2"]);
  });

  it("passes a target up to the outer one when the inner takes no drags of the kind", () => {
    const { outer, inner, calls, dispatcher, record } = scene();
    dispatcher.register(outer, record("outer"));
    dispatcher.register(inner, { clip: record("inner").clip! });
    const handle = dispatcher.startDrag({ kind: "clip", clip: "c1" }, at(2));
    handle.drop(at(2));
    dispatcher.enter(at(2), files);
    dispatcher.leave();
    expect(calls).toEqual([
      "inner enter clip",
      "inner hover 2",
      "inner leave",
      "inner drop clip 2",
      "outer enter files",
      "outer hover 2",
      "outer leave",
    ]);
  });

  it("routes nothing without a payload, and nothing to an unregistered element", () => {
    const { outer, inner, calls, dispatcher, record } = scene();
    dispatcher.register(outer, record("outer"));
    dispatcher.enter(at(1), undefined);
    dispatcher.over(at(1));
    dispatcher.drop(at(1), undefined);
    dispatcher.register(inner, record("inner"));
    dispatcher.unregister(inner);
    dispatcher.unregister(outer);
    const handle = dispatcher.startDrag(files, at(2));
    handle.over(at(1));
    handle.cancel();
    expect(calls).toEqual([]);
  });
});

describe("dropped paths", () => {
  it.each([
    [["/a.wav", "/b.corvane", "/C.CORVANE/", "/d"], ["/a.wav", "/d"]],
    [["/only.corvane"], undefined],
    [["/x.corvane.wav", "/corvane"], ["/x.corvane.wav", "/corvane"]],
  ])("%j carries %j", (paths, carried) => {
    expect(filesPayload(paths)?.paths).toEqual(carried);
  });

  it.each([
    ["linux", 2, { clientX: 100, clientY: 50 }],
    ["windows", 2, { clientX: 50, clientY: 25 }],
    ["windows", 0, { clientX: 100, clientY: 50 }],
  ])("on %s at a pixel ratio of %d a position becomes %j", (os, ratio, point) => {
    expect(clientPoint({ x: 100, y: 50 }, os, ratio)).toEqual(point);
  });
});

describe("system drags", () => {
  function follow() {
    const { inner, calls, dispatcher, record } = scene();
    const root = document.createElement("div");
    dispatcher.register(inner, record("inner"));
    const stop = followSystemDrags(dispatcher, root);
    return { root, calls, stop };
  }

  it("marks the root only while files are over the page", () => {
    const { root, calls, stop } = follow();
    const marked: boolean[] = [];
    fake.dragDrop({ type: "enter", paths: ["/a.wav"], position: { x: 2, y: 0 } });
    marked.push(root.classList.contains("os-file-drag"));
    fake.dragDrop({ type: "over", position: { x: 2, y: 0 } });
    fake.dragDrop({ type: "leave" });
    marked.push(root.classList.contains("os-file-drag"));
    fake.dragDrop({ type: "enter", paths: ["/a.wav"], position: { x: 2, y: 0 } });
    stop();
    marked.push(root.classList.contains("os-file-drag"));
    expect(marked).toEqual([true, false, false]);
    expect(calls).toEqual([
      "inner enter files",
      "inner hover 2",
      "inner hover 2",
      "inner leave",
      "inner enter files",
      "inner hover 2",
      "inner leave",
    ]);
    expect(fake.listenerCount("drag_drop")).toBe(0);
  });

  it.each([
    ["only project folders open them and reach no target", ["/p.corvane", "/q.corvane/"], []],
    [
      "a mixed drop opens the project and drops the rest",
      ["/a.wav", "/p.corvane"],
      ["inner enter files", "inner hover 2", "inner leave", "inner drop files 2"],
    ],
  ])("%s", async (_, paths, targetCalls) => {
    fake.onMutation("workspace.open_project", ok({ changed: true, revision: null }));
    const before = fake.requestsOf("workspace.open_project").length;
    const { calls, stop } = follow();
    fake.dragDrop({ type: "enter", paths, position: { x: 2, y: 0 } });
    fake.dragDrop({ type: "drop", paths, position: { x: 2, y: 0 } });
    const projects = paths.filter((path) => path.includes(".corvane"));
    await vi.waitFor(() => expect(fake.requestsOf("workspace.open_project").length - before).toBe(projects.length));
    stop();
    const opened = fake.requestsOf("workspace.open_project").slice(before);
    expect(opened.map((sent) => (sent.request as { mutation: { path: string } }).mutation.path)).toEqual(projects);
    expect(calls).toEqual(targetCalls);
  });
});

describe("hooks", () => {
  it.each([
    ["useDropTarget", () => useDropTarget({}), "useDropTarget used outside DropContext"],
    ["useDragSource", () => useDragSource(), "useDragSource used outside DropContext"],
  ])("%s fails outside a drop context", (_, hook, message) => {
    expect(() => render(() => (hook(), null))).toThrow(message);
  });
});
