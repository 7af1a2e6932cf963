// The view of a device without one of its own: its pickers, then its quantities as knobs in columns of three
// rows that fill the block's height, so the block grows sideways by whole columns.
import { For, onCleanup, onMount } from "solid-js";
import { ChoicePicker } from "../../controls/choice_picker";
import { Knob } from "../../controls/knob";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { clampIndex, numberValue } from "../../modulation/control_value";
import { knobSettings, type DeviceViewProps, type PickParam, type QuantityParam } from "./param_wiring";
import "./generic_device.css";

const rows = 3;

// The grid's cells column by column: parameter i at column floor(i / 3), row i mod 3; the last column is
// closed with empty cells.
export function knobCells<T>(quantities: readonly T[]): (T | undefined)[] {
  const count = Math.ceil(quantities.length / rows) * rows;
  return Array.from({ length: count }, (_, index) => quantities[index]);
}

export function GenericDevice(props: DeviceViewProps) {
  const picks = () => props.params.filter((param): param is PickParam => param.kind === "pick");
  const quantities = () => props.params.filter((param): param is QuantityParam => param.kind === "quantity");
  let grid!: HTMLDivElement;

  onMount(() => {
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      if (!entry) return;
      const gap = parseFloat(getComputedStyle(grid).rowGap) || 0;
      const size = Math.max(0, (entry.contentRect.height - (rows - 1) * gap) / rows);
      grid.style.setProperty("--cell-size", `${size}px`);
    });
    observer.observe(grid);
    onCleanup(() => observer.disconnect());
  });

  return (
    <div class="generic-device">
      <For each={picks()}>
        {(param) => (
          <div class="generic-device-pick">
            <ModulationTargetable
              terms={() => props.wiring.modulationTerms(param)}
              modulatedBy={props.wiring.modulatedBy(param)}
              mapping={props.wiring.isMapping()}
              mappingDisabledReason={props.wiring.mappingBlocked(param)}
              onMap={() => props.wiring.onMap(param)}
            >
              <ChoicePicker
                ariaLabel={param.name}
                labels={param.labels}
                selected={clampIndex(param.value, param.labels.length)}
                onChange={(index) => props.wiring.onChange(param, index, "commit")}
              />
            </ModulationTargetable>
            <span class="generic-device-label">{param.name}</span>
          </div>
        )}
      </For>
      <div class="generic-device-knobs" ref={grid}>
        <For each={knobCells(quantities())}>
          {(param) => (
            <div class="generic-device-cell">
              {param && (
                <>
                  <ModulationTargetable
                    class="generic-device-knob"
                    terms={() => props.wiring.modulationTerms(param)}
                    modulatedBy={props.wiring.modulatedBy(param)}
                    mapping={props.wiring.isMapping()}
                    mappingDisabledReason={props.wiring.mappingBlocked(param)}
                    onMap={() => props.wiring.onMap(param)}
                  >
                    <Knob
                      title={param.name}
                      value={numberValue(props.wiring.driven(param), param.value)}
                      settings={knobSettings(param)}
                      onChange={(value, phase) => props.wiring.onChange(param, value, phase)}
                    />
                  </ModulationTargetable>
                  <span class="generic-device-label">{param.name}</span>
                </>
              )}
            </div>
          )}
        </For>
      </div>
    </div>
  );
}
