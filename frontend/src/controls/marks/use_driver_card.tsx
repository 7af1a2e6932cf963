// The target card of a value control: worked out from its value and the terms around it, shown at once as a
// hover tooltip, read by screen readers through `aria-describedby`, and published to the control's
// modulation marks. A click on a control driven by a source that can be opened opens that source instead.
import { createMemo, createUniqueId, onCleanup, Show, useContext } from "solid-js";
import type { ControlValue } from "../../modulation/control_value";
import { useHoverTooltip } from "../hover_tooltip";
import { cardParts, cardText, defaultCardFormat } from "./card_model";
import { CardPublisherContext, ExtraDescriptionContext, ModulationTermsContext } from "./card_contexts";
import { TargetCard } from "./target_card";

export interface DriverCardOptions {
  format?: (value: number) => string;
  title?: () => string | undefined;
  lit?: () => readonly string[] | undefined;
  // False keeps the card out of the surrounding publisher.
  publish?: boolean;
}

export function useDriverCard(value: () => ControlValue, options: DriverCardOptions = {}) {
  const terms = useContext(ModulationTermsContext);
  const extraDescription = useContext(ExtraDescriptionContext);
  const publisher = useContext(CardPublisherContext);
  const descriptionId = `target-card-${createUniqueId()}`;
  const parts = createMemo(() =>
    cardParts(value(), terms(), { title: options.title?.(), format: options.format ?? defaultCardFormat }),
  );

  if (publisher && options.publish !== false) {
    publisher.publish(parts);
    onCleanup(() => publisher.withdraw(parts));
  }

  const tooltip = useHoverTooltip(
    () => <Show when={parts()}>{(shown) => <TargetCard parts={shown()} lit={options.lit?.()} />}</Show>,
    { when: () => parts() !== undefined },
  );
  const opens = () => parts()?.by?.open !== undefined;
  // Whether the pointer went down on the control while its card could open the driver.
  let openOnClick = false;

  const onPointerEnter = (event: PointerEvent) => {
    if (parts()) tooltip.onMouseEnter(event);
  };
  const onPointerLeave = () => tooltip.onMouseLeave();
  const onPointerDown = () => {
    openOnClick = opens();
    tooltip.onMouseLeave();
  };
  const onClick = (event: MouseEvent) => {
    if (!openOnClick) return;
    openOnClick = false;
    const open = parts()?.by?.open;
    if (!open) return;
    event.preventDefault();
    event.stopPropagation();
    open();
  };

  let element: HTMLElement | undefined;
  const detach = () => {
    if (!element) return;
    element.removeEventListener("pointerenter", onPointerEnter);
    element.removeEventListener("pointerleave", onPointerLeave);
    element.removeEventListener("pointerdown", onPointerDown);
    element.removeEventListener("click", onClick, true);
    element = undefined;
  };
  onCleanup(detach);

  function Card() {
    return (
      <>
        <Show when={parts()}>
          {(shown) => (
            <span id={descriptionId} class="target-card-description" hidden>
              {cardText(shown())}
            </span>
          )}
        </Show>
        <tooltip.Tooltip />
      </>
    );
  }

  return {
    setRef(control: HTMLElement) {
      detach();
      element = control;
      tooltip.setRef(control);
      control.addEventListener("pointerenter", onPointerEnter);
      control.addEventListener("pointerleave", onPointerLeave);
      control.addEventListener("pointerdown", onPointerDown);
      // Captured, so that the control's own click handlers never see a click that opened the driver.
      control.addEventListener("click", onClick, true);
    },
    opens,
    shows: () => parts() !== undefined,
    describedBy: () => {
      const ids = [extraDescription(), parts() ? descriptionId : undefined];
      return ids.filter((id) => id !== undefined && id !== "").join(" ") || undefined;
    },
    Card,
  };
}
