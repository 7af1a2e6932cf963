// The Target tab: every driven parameter of a clip with how its value is made (its base and the sources
// that modulate it), where bases are set or cleared, base values and depths edited, and sources added.
import isEqual from "lodash-es/isEqual";
import { createEffect, createMemo, createSignal, For, on, Show } from "solid-js";
import type { ClipId, InputPath, Source } from "../../backend/protocol/values";
import { SourceChip, SourceTile } from "../../controls/marks/source_marks";
import type { EditPhase } from "../../controls/number/drag_scale";
import { FormattedNumberInput } from "../../controls/number/number_variants";
import { openPopupMenu, type MenuItemSpec } from "../../controls/popup_menu";
import { Toggle } from "../../controls/toggle";
import { modulationEntries, sourceInfo, type ModulationEntry } from "../../modulation/clip_model";
import { useClip } from "../../modulation/use_clip";
import { contextName } from "../../stores/document/context_registry";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import { inputPathSegments, segmentsLabel } from "../../vocabulary/input_paths";
import { sourceKey } from "../../vocabulary/sources";
import type { AmountFormat } from "../../vocabulary/value_formats";
import { RemoveButton } from "../inspector/remove_button";
import type { RevealedTarget } from "../selection_model";
import { DepthField, openContextMenu, operatorSign } from "./mod_source_view";
import { targetKey, targetModel, type BaseControl } from "./modulation_model";
import { TargetBreadcrumbs } from "./target_breadcrumbs";
import "./mod_target_view.css";

function reportFailure(error: unknown): void {
  console.error("Could not change the modulation:", error);
}

// Opens a menu below an element's bottom-left corner.
function openBelow(event: MouseEvent, items: MenuItemSpec[]): void {
  const element = event.currentTarget;
  if (!(element instanceof Element)) return;
  const box = element.getBoundingClientRect();
  openPopupMenu(box.left, box.bottom, items);
}

function SourceIdentity(props: { clip: Clip; clipId: ClipId; source: Source; title?: string; onSelect: () => void }) {
  const info = () => sourceInfo(props.clip, props.clipId, props.source);
  return (
    <button type="button" class="mod-target-source-identity" title={props.title} onClick={() => props.onSelect()}>
      <SourceChip origin={info().origin} kind={info().kind} name={info().name} />
    </button>
  );
}

export interface ModTargetViewProps {
  clipId: ClipId;
  onSelectSource: (source: Source) => void;
  // A new object for every request, so that the same target asked for again flashes again.
  revealed?: RevealedTarget | null | undefined;
  onRevealed?: () => void;
}

export function ModTargetView(props: ModTargetViewProps) {
  const clip = useClip(props.clipId);
  const entries = createMemo(() => modulationEntries(clip.clip()));
  const keys = createMemo(() => entries().map((entry) => targetKey(entry.target)));

  return (
    <div class="mod-target-view">
      <div class="mod-target-list">
        <For each={keys()} fallback={<p class="empty-state">No modulation mappings yet.</p>}>
          {(key) => {
            // The group stays while its target does; what it shows follows the document.
            const entry = createMemo(() => entries().find((found) => targetKey(found.target) === key));
            return (
              <Show when={entry()}>
                {(found) => (
                  <TargetGroup
                    clipId={props.clipId}
                    entry={found()}
                    revealed={props.revealed}
                    onRevealed={props.onRevealed}
                    onSelectSource={props.onSelectSource}
                  />
                )}
              </Show>
            );
          }}
        </For>
      </div>
    </div>
  );
}

function TargetGroup(props: {
  clipId: ClipId;
  entry: ModulationEntry;
  revealed: RevealedTarget | null | undefined;
  onRevealed: (() => void) | undefined;
  onSelectSource: (source: Source) => void;
}) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const target = () => props.entry.target;
  const parts = () => {
    const found = clip.clip();
    return found ? inputPathSegments(found, target(), document.document) : [];
  };
  const model = () => {
    const found = clip.clip();
    return found ? targetModel(found, props.entry, document.document) : undefined;
  };
  const format = () => clip.selectors.depthControl(target())?.format as AmountFormat | undefined;
  const [element, setElement] = createSignal<HTMLDivElement>();
  const [flashing, setFlashing] = createSignal(false);

  // Each request restarts the flash: the class comes off, the layout is read so the removal takes, and the
  // class goes back on.
  createEffect(
    on([() => props.revealed, element], ([revealed, group]) => {
      if (!revealed || !group || !isEqual(revealed.target, target())) return;
      group.scrollIntoView({ block: "nearest" });
      group.classList.remove("revealed");
      void group.offsetWidth;
      group.classList.add("revealed");
      setFlashing(true);
      props.onRevealed?.();
    }),
  );

  const setBase = (source: Source) => () => clip.actions.setInputBase(target(), source).catch(reportFailure);
  const clearBase = () => clip.actions.clearInputBase(target()).catch(reportFailure);
  const candidateItems = (candidates: Source[]): MenuItemSpec[] => {
    const found = clip.clip();
    if (!found) return [];
    return candidates.map((source) => {
      const info = sourceInfo(found, props.clipId, source);
      return {
        type: "item",
        text: info.name,
        icon: () => <SourceTile origin={info.origin} kind={info.kind} size={14} />,
        action: setBase(source),
      };
    });
  };
  const addSource = (event: MouseEvent) => {
    const current = model();
    const found = clip.clip();
    if (!current || !found || current.addable.length === 0) return;
    openBelow(
      event,
      current.addable.map((source): MenuItemSpec => {
        const info = sourceInfo(found, props.clipId, source);
        return {
          type: "item",
          text: info.name,
          icon: () => <SourceTile origin={info.origin} kind={info.kind} size={14} />,
          action: () =>
            clip.actions
              .connectSource(
                source,
                target(),
                current.boolean
                  ? { type: "bool" }
                  : { type: "number", depth: clip.selectors.startingDepth(target()) },
              )
              .catch(reportFailure),
        };
      }),
    );
  };
  const baseMenu = (event: MouseEvent) => {
    const current = model();
    if (!current) return;
    const items: MenuItemSpec[] = [];
    if (current.candidates.length > 0) {
      items.push({
        type: "submenu",
        text: current.base ? "Change base" : "Set base",
        items: candidateItems(current.candidates),
      });
    }
    if (current.base) items.push({ type: "item", text: "Clear base", action: clearBase });
    if (items.length > 0) openContextMenu(event, items);
    else event.preventDefault();
  };

  return (
    <div
      ref={setElement}
      class="mod-target-group"
      classList={{ revealed: flashing() }}
      onAnimationEnd={(event) => {
        if (event.target === event.currentTarget) setFlashing(false);
      }}
    >
      <div class="mod-target-header">
        <span class="mod-target-marker" aria-hidden="true" />
        <TargetBreadcrumbs class="mod-target-name" parts={parts()} title={segmentsLabel(parts())} />
      </div>
      <Show when={model()}>
        {(current) => (
          <div class="mod-target-terms">
            <Show when={current().control}>
              {(control) => (
                <div class="mod-target-term base removable-row" onContextMenu={baseMenu}>
                  <span class="mod-target-op base" aria-hidden="true">
                    =
                  </span>
                  <Show
                    when={current().base}
                    fallback={
                      <BaseValue
                        clipId={props.clipId}
                        target={target()}
                        control={control()}
                        candidates={current().candidates.length > 0}
                        onChooseBase={(event) => openBelow(event, candidateItems(current().candidates))}
                      />
                    }
                  >
                    {(base) => (
                      <>
                        <SourceIdentity
                          clip={clip.clip()!}
                          clipId={props.clipId}
                          source={base()}
                          title="Base source"
                          onSelect={() => props.onSelectSource(base())}
                        />
                        <span class="mod-target-remove">
                          <RemoveButton label="Clear base" onClick={clearBase} />
                        </span>
                      </>
                    )}
                  </Show>
                </div>
              )}
            </Show>
            <For each={props.entry.sources.map(({ source }) => sourceKey(source))}>
              {(key) => {
                const term = () => props.entry.sources.find(({ source }) => sourceKey(source) === key);
                return (
                  <Show when={term()}>
                    {(found) => {
                      const sign = () => operatorSign(found().mapping, format());
                      const unmap = () =>
                        clip.actions.disconnectSource(found().source, target()).catch(reportFailure);
                      const mapping = () => found().mapping;
                      return (
                        <div
                          class="mod-target-term removable-row"
                          onContextMenu={(event) =>
                            openContextMenu(event, [{ type: "item", text: "Unmap source", action: unmap }])
                          }
                        >
                          <span
                            class="mod-target-op"
                            classList={{ logic: sign() === "and", multiply: sign() === "×" }}
                            aria-hidden="true"
                          >
                            {sign()}
                          </span>
                          <Show when={clip.clip()}>
                            {(owner) => (
                              <SourceIdentity
                                clip={owner()}
                                clipId={props.clipId}
                                source={found().source}
                                onSelect={() => props.onSelectSource(found().source)}
                              />
                            )}
                          </Show>
                          <Show when={mapping().type === "number" ? (mapping() as { depth: number }) : undefined}>
                            {(number) => (
                              <div class="mod-target-amount-field">
                                <DepthField
                                  class="mod-target-amount-input"
                                  clipId={props.clipId}
                                  source={found().source}
                                  target={target()}
                                  depth={number().depth}
                                />
                              </div>
                            )}
                          </Show>
                          <span class="mod-target-remove">
                            <RemoveButton label="Unmap source" onClick={unmap} />
                          </span>
                        </div>
                      );
                    }}
                  </Show>
                );
              }}
            </For>
            <button
              type="button"
              class="mod-target-add-source-btn"
              disabled={current().addable.length === 0}
              title={current().addable.length === 0 ? "No sources left that can drive this target" : undefined}
              onClick={addSource}
            >
              + Add source
            </button>
          </div>
        )}
      </Show>
    </div>
  );
}

// The base row's content without a base source: who sets the base, then its value.
function BaseValue(props: {
  clipId: ClipId;
  target: InputPath;
  control: BaseControl;
  candidates: boolean;
  onChooseBase: (event: MouseEvent) => void;
}) {
  const document = useDocument();
  const clip = useClip(props.clipId);
  const who = () => {
    const control = props.control;
    if (control.type !== "inherited") return <span class="mod-target-base-label">Base</span>;
    return <SourceChip origin="context" kind={control.context} name={contextName(control.context)} />;
  };
  const onNumber = (value: number, phase: EditPhase) => {
    const control = props.control;
    if (control.type !== "number") return undefined;
    if (phase === "commit") {
      return clip.actions.setInputValue(
        props.target,
        control.whole ? { type: "integer", value: Math.round(value) } : { type: "decimal", value },
      );
    }
    // Only a device parameter plays a dragged value before it is stored.
    if (props.target.type !== "device_param") return undefined;
    const preview = phase === "move" ? ({ type: "move", value } as const) : ({ type: "cancel" } as const);
    return document.previewInputValue(props.clipId, props.target, preview).catch(reportFailure);
  };
  return (
    <>
      <Show
        when={props.candidates}
        fallback={
          props.control.type === "inherited" ? (
            <span class="mod-target-source-identity" title="Plays at the one it's handed">
              {who()}
            </span>
          ) : (
            who()
          )
        }
      >
        <button
          type="button"
          class="mod-target-base-who"
          title="Set base from an input"
          onClick={(event) => props.onChooseBase(event)}
        >
          {who()}
        </button>
      </Show>
      <Show when={props.control.type === "number" ? props.control : undefined}>
        {(control) => (
          <div class="mod-target-amount-field">
            <FormattedNumberInput
              class="mod-target-amount-input"
              value={{ kind: "known", value: control().value }}
              format={control().format}
              min={control().min}
              max={control().max}
              whole={control().whole}
              drag={control().drag}
              title="Base value"
              ariaLabel="Base value"
              onChange={onNumber}
            />
          </div>
        )}
      </Show>
      <Show when={props.control.type === "bool" ? props.control : undefined}>
        {(control) => (
          <Toggle
            class="mod-target-base-toggle"
            color="var(--scalar-bool-color)"
            value={{ kind: "known", value: control().value }}
            title="Base value"
            ariaLabel="Base value"
            onChange={(event) =>
              clip.actions.setInputValue(props.target, {
                type: "bool",
                value: (event.currentTarget as HTMLInputElement).checked,
              })
            }
          />
        )}
      </Show>
    </>
  );
}
