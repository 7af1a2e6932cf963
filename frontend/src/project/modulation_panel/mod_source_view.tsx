// The Source tab: every source a clip's parameters can follow (the window's contexts, the clip's inputs and
// modulators), each with the targets it drives, from where mappings start and depths are edited.
import { createMemo, For, Show, untrack } from "solid-js";
import type { ClipId, InputPath, Source } from "../../backend/protocol/values";
import { SourceIcon } from "../../controls/marks/source_icon";
import { SourceTile } from "../../controls/marks/source_marks";
import { asDragScale, type EditPhase } from "../../controls/number/drag_scale";
import { openPopupMenu, openPopupMenuFor, type MenuItemSpec } from "../../controls/popup_menu";
import { StippledAddButton } from "../../controls/stippled_add_button";
import { sourceKindColor } from "../../modulation/control_value";
import { modulationEntry } from "../../modulation/clip_model";
import { useModulationMapping, type PendingMapping } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { usePatch } from "../../modulation/use_patch";
import { contextKinds } from "../../stores/document/context_registry";
import { useDocument } from "../../stores/document/document_context";
import { inputPathSegments, segmentsLabel, type LabelSegment } from "../../vocabulary/input_paths";
import { sameSource, sourceKind, sourceName } from "../../vocabulary/sources";
import { plainFormat, type AmountFormat } from "../../vocabulary/value_formats";
import { RemoveButton } from "../inspector/remove_button";
import { AmountInput } from "./amount_input";
import { destinations, sourceValueType, targetKey, type Destination } from "./modulation_model";
import { TargetBreadcrumbs } from "./target_breadcrumbs";
import "./mod_source_view.css";

export const hintTexts: Record<PendingMapping["kind"], string> = {
  base: "Click a parameter to set its base. Esc to cancel.",
  additive: "Click a parameter. Esc to cancel.",
};

function reportFailure(error: unknown): void {
  console.error("Could not change the modulation:", error);
}

// Opens a context menu at the pointer.
export function openContextMenu(event: MouseEvent, items: MenuItemSpec[]): void {
  event.preventDefault();
  event.stopPropagation();
  if (items.length > 0) openPopupMenu(event.clientX, event.clientY, items);
}

// The sign between a target and a source: "×" scales a factor, "+" adds, "and" gates a switch.
export function operatorSign(
  mapping: { type: "number" | "bool" },
  format: AmountFormat | undefined,
): "×" | "+" | "and" {
  if (mapping.type === "bool") return "and";
  return format?.type === "factor" ? "×" : "+";
}

// The depth field of one source on one target: a commit is an edit, a drag plays at once without one.
export function DepthField(props: { clipId: ClipId; source: Source; target: InputPath; depth: number; class: string }) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const control = () => clip.selectors.depthControl(props.target);
  const onChange = (value: number, phase: EditPhase) => {
    if (phase === "commit") {
      return clip.actions.setModulationMapping(props.source, props.target, { type: "number", depth: value });
    }
    const preview = phase === "move" ? ({ type: "move", value } as const) : ({ type: "cancel" } as const);
    return document.previewModulationDepth(props.clipId, props.source, props.target, preview).catch(reportFailure);
  };
  return (
    <AmountInput
      class={props.class}
      value={{ kind: "known", value: props.depth }}
      min={control()?.min ?? undefined}
      max={control()?.max ?? undefined}
      drag={asDragScale(control()?.["drag"])}
      format={(control()?.format as AmountFormat | undefined) ?? plainFormat}
      title="Modulation depth"
      ariaLabel="Modulation depth"
      onChange={onChange}
    />
  );
}

interface ModSourceGroupProps {
  clipId: ClipId;
  source: Source;
  selected: boolean;
  nameOf: (target: InputPath) => LabelSegment[];
  onSelect: () => void;
  onRemove?: () => void;
}

export function ModSourceGroup(props: ModSourceGroupProps) {
  const clip = useClip(props.clipId);
  const mapping = useModulationMapping();
  const found = () => clip.clip();
  const kind = () => {
    const current = found();
    return current ? (sourceKind(current, props.source) ?? undefined) : undefined;
  };
  const name = () => {
    const current = found();
    return current ? sourceName(current, props.source) : "";
  };
  const own = () => {
    const pending = mapping.mappingState();
    return pending && pending.clipId === props.clipId && sameSource(pending.source, props.source) ? pending : undefined;
  };
  const isModulator = () => props.source.type === "modulator";
  const start = (kind: PendingMapping["kind"]) => {
    const current = found();
    const type = current && sourceValueType(current, props.source);
    if (type) mapping.startMapping(props.clipId, props.source, type, kind);
  };

  const all = createMemo(() => {
    const current = found();
    return current ? destinations(current, props.source) : [];
  });
  const byKey = createMemo(
    () => new Map(all().map((destination) => [destinationKey(destination), destination] as const)),
  );
  const keys = createMemo(() => [...byKey().keys()]);

  const onHeaderMenu = (event: MouseEvent) => {
    const remove = props.onRemove;
    if (!remove) return;
    openContextMenu(event, [{ type: "item", text: "Remove modulator", action: remove }]);
  };

  return (
    <div
      class="mod-source-group"
      classList={{ selected: props.selected }}
      style={{ "--kind-color": sourceKindColor(kind()) }}
    >
      <div class="mod-source-head">
        <button
          type="button"
          class="mod-source-header"
          classList={{ active: own() !== undefined }}
          title={own() ? "Mapping active — click a target parameter" : undefined}
          onClick={() => props.onSelect()}
          onContextMenu={onHeaderMenu}
        >
          <span class="mod-source-icon">
            <SourceTile origin={props.source.type} kind={kind()} size={18} />
          </span>
          <span class="mod-source-name">{name()}</span>
        </button>
        <span class="mod-source-head-actions">
          <Show when={!isModulator()}>
            <button
              type="button"
              class="mod-source-head-action"
              classList={{ pressed: own()?.kind === "base" }}
              title="Set base"
              aria-label="Set base"
              onClick={() => start("base")}
            >
              =
            </button>
          </Show>
          <button
            type="button"
            class="mod-source-head-action"
            classList={{ pressed: own()?.kind === "additive" }}
            title="Add target"
            aria-label="Add target"
            onClick={() => start("additive")}
          >
            +
          </button>
        </span>
      </div>
      <div class="mod-source-fanout">
        <For each={keys()}>
          {(key) => (
            <Show when={byKey().get(key)}>
              {(destination) => (
                <DestinationRow
                  clipId={props.clipId}
                  source={props.source}
                  destination={destination()}
                  nameOf={props.nameOf}
                />
              )}
            </Show>
          )}
        </For>
        <Show
          when={keys().length > 0}
          fallback={
            <Show
              when={own()}
              fallback={
                <div class="mod-source-map-actions">
                  <Show when={!isModulator()}>
                    <button type="button" class="mod-source-set-base-btn" onClick={() => start("base")}>
                      = Set base
                    </button>
                  </Show>
                  <button type="button" class="mod-source-add-target-btn" onClick={() => start("additive")}>
                    + Add target
                  </button>
                </div>
              }
            >
              {(pending) => (
                <button type="button" class="mod-source-add-target-btn active">
                  {hintTexts[pending().kind]}
                </button>
              )}
            </Show>
          }
        >
          <Show when={own()}>{(pending) => <p class="mod-source-mapping-hint">{hintTexts[pending().kind]}</p>}</Show>
        </Show>
      </div>
    </div>
  );
}

function destinationKey(destination: Destination): string {
  return `${destination.base ? "base" : "source"}:${targetKey(destination.target)}`;
}

function DestinationRow(props: {
  clipId: ClipId;
  source: Source;
  destination: Destination;
  nameOf: (target: InputPath) => LabelSegment[];
}) {
  const clip = useClip(props.clipId);
  const target = () => props.destination.target;
  const additive = () => (props.destination.base ? undefined : props.destination.entry);
  const format = () => clip.selectors.depthControl(target())?.format as AmountFormat | undefined;
  const sign = () => {
    const entry = additive();
    return entry ? operatorSign(entry.mapping, format()) : "=";
  };
  const depth = () => {
    const mapping = additive()?.mapping;
    return mapping?.type === "number" ? mapping.depth : undefined;
  };
  const label = () => (props.destination.base ? "Clear base" : "Unmap target");
  const unmap = () => {
    const edit = props.destination.base
      ? clip.actions.clearInputBase(target())
      : clip.actions.disconnectSource(props.source, target());
    edit.catch(reportFailure);
  };
  const parts = () => props.nameOf(target());

  return (
    <div
      class="mod-source-dest removable-row"
      classList={{ base: props.destination.base }}
      onContextMenu={(event) => openContextMenu(event, [{ type: "item", text: label(), action: unmap }])}
    >
      <span
        class="mod-source-op"
        classList={{
          base: props.destination.base,
          logic: sign() === "and",
          multiply: sign() === "×",
        }}
        aria-hidden="true"
      >
        {sign()}
      </span>
      <TargetBreadcrumbs class="mod-source-dest-target" parts={parts()} title={segmentsLabel(parts())} />
      <Show when={depth() !== undefined}>
        <div class="mod-source-amount-field">
          <DepthField
            class="mod-source-amount-input"
            clipId={props.clipId}
            source={props.source}
            target={target()}
            depth={depth()!}
          />
        </div>
      </Show>
      <span class="mod-source-dest-remove">
        <RemoveButton label={label()} onClick={unmap} />
      </span>
    </div>
  );
}

export interface ModSourceViewProps {
  clipId: ClipId;
  onSelectSource: (source: Source) => void;
  selectedSource?: Source | null | undefined;
}

export function ModSourceView(props: ModSourceViewProps) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const patch = usePatch(props.clipId);
  // A window's contexts are fixed for its life.
  const contexts = untrack(() => contextKinds().map((context): Source => ({ type: "context", context })));
  const inputs = () => clip.clip()?.inputsOrder ?? [];
  const modulators = () => patch.patch()?.order ?? [];

  // Only the clip's own modulation targets are named; anything else has no parts.
  const nameOf = (target: InputPath): LabelSegment[] => {
    const found = clip.clip();
    if (!found || !modulationEntry(found, target)) return [];
    return inputPathSegments(found, target, document.document);
  };
  const isSelected = (source: Source) => {
    const selected = props.selectedSource;
    return selected !== null && selected !== undefined && sameSource(selected, source);
  };
  const group = (source: Source, onRemove?: () => void) => (
    <ModSourceGroup
      clipId={props.clipId}
      source={source}
      selected={isSelected(source)}
      nameOf={nameOf}
      onSelect={() => props.onSelectSource(source)}
      {...(onRemove ? { onRemove } : {})}
    />
  );
  const addModulator = (event: MouseEvent) => {
    const add = (kind: "random" | "lfo") => () =>
      patch.insertModulator(kind, patch.patch()?.order.length ?? 0).catch(reportFailure);
    openPopupMenuFor(event, [
      { type: "item", text: "Random", icon: () => <SourceIcon kind="random" size="1em" />, action: add("random") },
      { type: "item", text: "LFO", icon: () => <SourceIcon kind="lfo" size="1em" />, action: add("lfo") },
    ]);
  };

  return (
    <div class="mod-source-view">
      <section class="mod-source-section">
        <h3 class="mod-source-section-title">Contexts</h3>
        <div class="mod-source-list">
          <For each={contexts}>{(source) => group(source)}</For>
        </div>
      </section>
      <section class="mod-source-section">
        <h3 class="mod-source-section-title">Inputs</h3>
        <div class="mod-source-list">
          <For
            each={inputs()}
            fallback={<p class="empty-state">No inputs yet. Add them in the clip inspector.</p>}
          >
            {(input) => group({ type: "input", input })}
          </For>
        </div>
      </section>
      <section class="mod-source-section">
        <h3 class="mod-source-section-title">Modulators</h3>
        <div class="mod-source-list">
          <For each={modulators()} fallback={<p class="empty-state">No modulators yet.</p>}>
            {(modulator) =>
              group({ type: "modulator", modulator }, () => {
                patch.removeModulator(modulator).catch(reportFailure);
              })
            }
          </For>
          <StippledAddButton class="mod-source-add-modulator-btn" onClick={addModulator}>
            + Add Modulator
          </StippledAddButton>
        </div>
      </section>
    </div>
  );
}
