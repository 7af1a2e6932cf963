// The line that shows where a dragged list item would land, drawn at the document's top level so that no
// scrolling container clips it.
import { Show } from "solid-js";
import { Portal } from "solid-js/web";
import type { Box } from "./list_reorder_model";
import "./list_insert_line.css";

export function ListInsertLine(props: { box: Box | undefined }) {
  return (
    <Show when={props.box}>
      {(box) => (
        <Portal>
          <div
            class="list-insert-line"
            style={{
              left: `${box().left}px`,
              top: `${box().top}px`,
              width: `${box().right - box().left}px`,
              height: `${box().bottom - box().top}px`,
            }}
          />
        </Portal>
      )}
    </Show>
  );
}
