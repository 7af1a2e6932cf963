// The four columns of a project window: explorer, clip, inspector and modulation panel, the side ones with
// draggable widths that start at their defaults in every window. The modulation column stays mounted and
// only collapses when closed, so its content keeps its state.
import { createEffect, createSignal, type JSX, Show } from "solid-js";
import { currentWindow } from "../platform/window";
import {
  columnMaximum,
  explorerColumn,
  inspectorColumn,
  minimumWindowWidth,
  modulationColumn,
  type ColumnLimits,
} from "./panel_layout_model";
import { PanelResizer } from "./panel_resizer";
import "./panel_layout.css";

export interface PanelLayoutProps {
  explorer?: JSX.Element;
  clip?: JSX.Element;
  inspector?: JSX.Element;
  modulation?: JSX.Element;
  modulationOpen: boolean;
}

export function PanelLayout(props: PanelLayoutProps) {
  const [explorer, setExplorer] = createSignal(explorerColumn.initial);
  const [inspector, setInspector] = createSignal(inspectorColumn.initial);
  const [modulation, setModulation] = createSignal(modulationColumn.initial);
  const [resizing, setResizing] = createSignal(false);
  let layout: HTMLDivElement | undefined;
  let clipColumn: HTMLDivElement | undefined;

  const maximum = (limits: ColumnLimits, width: () => number) => () =>
    columnMaximum(limits, width(), clipColumn?.getBoundingClientRect().width ?? 0);

  // The window may not get narrower than the columns need.
  createEffect(() => {
    const gap = layout ? Number.parseFloat(getComputedStyle(layout).columnGap) : 0;
    const width = minimumWindowWidth({
      explorer: explorer(),
      inspector: inspector(),
      modulation: modulation(),
      modulationOpen: props.modulationOpen,
      gap: Number.isFinite(gap) ? gap : 0,
    });
    currentWindow()
      .setMinWidth(width)
      .catch((error: unknown) => console.error("Could not set the window's minimum width:", error));
  });

  return (
    <div
      ref={layout}
      class="panel-layout"
      classList={{ "panel-layout-resizing": resizing() }}
      style={{
        "--explorer-width": `${explorer()}px`,
        "--inspector-width": `${inspector()}px`,
        "--modulation-width": `${modulation()}px`,
      }}
    >
      <nav class="panel-layout-side">
        {props.explorer}
        <PanelResizer
          edge="right"
          grows="right"
          label="Resize the explorer"
          width={explorer()}
          initial={explorerColumn.initial}
          min={explorerColumn.min}
          max={maximum(explorerColumn, explorer)}
          onResize={setExplorer}
          onResizingChange={setResizing}
        />
      </nav>
      <div ref={clipColumn} class="panel-layout-clip">
        {props.clip}
      </div>
      <aside class="panel-layout-side">
        {props.inspector}
        <PanelResizer
          edge="left"
          grows="left"
          label="Resize the inspector"
          width={inspector()}
          initial={inspectorColumn.initial}
          min={inspectorColumn.min}
          max={maximum(inspectorColumn, inspector)}
          onResize={setInspector}
          onResizingChange={setResizing}
        />
        <Show when={props.modulationOpen}>
          <PanelResizer
            edge="right"
            grows="left"
            label="Resize the modulation panel"
            width={modulation()}
            initial={modulationColumn.initial}
            min={modulationColumn.min}
            max={maximum(modulationColumn, modulation)}
            onResize={setModulation}
            onResizingChange={setResizing}
          />
        </Show>
      </aside>
      <div class="panel-layout-modulation" classList={{ "panel-layout-modulation-open": props.modulationOpen }}>
        <div class="panel-layout-modulation-content">{props.modulation}</div>
      </div>
    </div>
  );
}
