// What surrounds a modulatable control: the card publisher and terms its card reads, a corner mark of its
// sources, and, while a mapping is pending for its clip, an overlay that maps on click or says why not.
import { Show, type Accessor, type JSX } from "solid-js";
import type { ModulationTerm } from "../../modulation/clip_model";
import type { ModulatedBy } from "../../modulation/use_clip";
import { CardPublisherContext, createCardPublisher, ModulationTermsContext, type CardPublisher } from "./card_contexts";
import { ModulationMark } from "./modulation_mark";

export interface MappingOverlayProps {
  variant?: string | undefined;
  onClick?: (() => void) | undefined;
}

export function MappingOverlay(props: MappingOverlayProps) {
  return (
    <div
      aria-hidden="true"
      class={`mapping-overlay mapping-overlay-${props.variant ?? "target"}`}
      onClick={(event) => {
        event.stopPropagation();
        props.onClick?.();
      }}
    />
  );
}

export interface ModulationTargetableProps {
  card?: CardPublisher | undefined;
  terms: Accessor<ModulationTerm[]>;
  modulatedBy: ModulatedBy;
  markClass?: string | undefined;
  mapping: boolean;
  mappingDisabledReason?: string | undefined;
  onMap?: (() => void) | undefined;
  class?: string | undefined;
  children: JSX.Element;
}

export function ModulationTargetable(props: ModulationTargetableProps) {
  const card = props.card ?? createCardPublisher();
  return (
    <div classList={{ "modulation-targetable": true, ...(props.class ? { [props.class]: true } : {}) }}>
      <CardPublisherContext.Provider value={card}>
        <ModulationTermsContext.Provider value={props.terms}>{props.children}</ModulationTermsContext.Provider>
      </CardPublisherContext.Provider>
      <Show when={props.modulatedBy.sources.length > 0}>
        <ModulationMark target={props.modulatedBy} card={card} placement="corner" class={props.markClass} />
      </Show>
      <Show when={props.mapping}>
        <Show
          when={props.mappingDisabledReason}
          fallback={<MappingOverlay onClick={() => props.onMap?.()} />}
        >
          {(reason) => (
            <div aria-hidden="true" class="mapping-overlay mapping-overlay-disabled" title={reason()} />
          )}
        </Show>
      </Show>
    </div>
  );
}
