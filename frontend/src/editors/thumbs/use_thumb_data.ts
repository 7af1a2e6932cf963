// A thumbnail's data, read reactively from the window's document and process store.
import type { Accessor } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import { useProcess } from "../../stores/process/process_context";
import type { InstanceFilter } from "../../stores/process/selectors";
import { thumbDataOf, type ThumbData } from "./thumb_data";

export function useThumbData(
  clipId: Accessor<ClipId | undefined>,
  path: Accessor<InstanceFilter>,
): Accessor<ThumbData | undefined> {
  const document = useDocument();
  const process = useProcess();
  return () => {
    const id = clipId();
    return id === undefined ? undefined : thumbDataOf(document.document.clips, id, path(), process.selectors);
  };
}
