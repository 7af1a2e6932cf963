// How many instances of a clip are playing: the badge pops in with the first, counts with a slide, and pops
// out after the last, keeping its last figure while it shrinks. At rest it is invisible; animations that
// keep their end state show it.
import { createEffect, createSignal, onCleanup, Show } from "solid-js";
import { cancelAnimations, Ticker } from "./ticker";

const popMs = 100;
const hidden = { transform: "scale(0)", opacity: 0 };
const whole = { transform: "scale(1)", opacity: 1 };

export function InstanceBadge(props: { count: number | undefined }) {
  const [shown, setShown] = createSignal(0);
  const [present, setPresent] = createSignal(false);
  let badge: HTMLSpanElement | undefined;
  let frame: number | undefined;
  let before: number | undefined;

  const count = () => props.count ?? 0;
  const animate = (keyframes: Keyframe[], easing: string) =>
    badge && typeof badge.animate === "function"
      ? badge.animate(keyframes, { duration: popMs, easing, fill: "forwards" })
      : undefined;
  const cancelFrame = () => {
    if (frame !== undefined) cancelAnimationFrame(frame);
    frame = undefined;
  };
  onCleanup(cancelFrame);

  createEffect(() => {
    const now = count();
    const was = before;
    before = now;
    if (now > 0 && !(was !== undefined && was > 0)) {
      cancelFrame();
      cancelAnimations(badge);
      setShown(now);
      setPresent(true);
      frame = requestAnimationFrame(() => {
        frame = undefined;
        if (count() > 0) animate([hidden, whole], "ease-out");
      });
    } else if (now > 0) {
      setShown(now);
    } else if (was !== undefined && was > 0) {
      cancelFrame();
      cancelAnimations(badge);
      const out = animate([whole, hidden], "ease-in");
      const end = () => {
        if (count() === 0) setPresent(false);
      };
      // A pop-out cancelled by a new instance leaves the badge shown.
      if (out) out.finished.then(end, () => {});
      else end();
    }
  });

  return (
    <Show when={present()}>
      <span ref={badge} class="clip-instance-count">
        <Ticker value={shown()} />
      </span>
    </Show>
  );
}
