// The contexts a nested thumbnail reads: the instance path from the outermost shown clip down to it (so the
// process store reports only the voices of this very nesting), and the setter through which a frame's
// content reports where its body starts; and the instance of a parent clip with the clip it names.
import { createContext, useContext, type Accessor } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import type { InstanceFilter } from "../../stores/process/selectors";
import { instanceClipId } from "../../vocabulary/input_paths";

export const InstancePathContext = createContext<Accessor<InstanceFilter>>(() => []);

// A fraction of the frame's width, or undefined when the content has no body start to show.
export type BodyStartSetter = (fraction: number | undefined) => void;

export const BodyStartContext = createContext<BodyStartSetter>(() => {});

export function useInstancePath(): Accessor<InstanceFilter> {
  return useContext(InstancePathContext);
}

export interface InstanceClip {
  instance: Clip["instances"][InstanceId];
  clipId: ClipId;
  clip: Clip;
}

// Nothing when the parent, the instance or the clip it names is gone.
export function useInstanceClip(
  parentClip: Accessor<ClipId>,
  instance: Accessor<InstanceId>,
): Accessor<InstanceClip | undefined> {
  const document = useDocument();
  return () => {
    const parent = document.document.clips[parentClip()];
    const record = parent?.instances[instance()];
    if (!parent || !record) return undefined;
    const clipId = instanceClipId(parent, instance());
    const clip = clipId === undefined ? undefined : document.document.clips[clipId];
    return clipId !== undefined && clip ? { instance: record, clipId, clip } : undefined;
  };
}
