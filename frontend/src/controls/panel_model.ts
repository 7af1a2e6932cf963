// Which tab a key on the panel's tab list activates; no Solid, no DOM.

// The enabled tab found by stepping from `start` in `step`'s direction, `start` itself first when
// `includeStart`, wrapping, at most one round. Undefined when every tab is disabled.
function searchEnabled(disabled: readonly boolean[], start: number, step: 1 | -1, includeStart: boolean) {
  const count = disabled.length;
  let index = includeStart ? start : start + step;
  for (let tried = 0; tried < count; tried++) {
    index = (index + count) % count;
    if (!disabled[index]) return index;
    index += step;
  }
  return undefined;
}

// The index of the tab that `key` on the tab at `current` goes to, or undefined for a key the list does not
// take (or when no tab is enabled).
export function tabForKey(disabled: readonly boolean[], current: number, key: string): number | undefined {
  if (disabled.length === 0) return undefined;
  switch (key) {
    case "ArrowRight":
      return searchEnabled(disabled, current, 1, false);
    case "ArrowLeft":
      return searchEnabled(disabled, current, -1, false);
    case "Home":
      return searchEnabled(disabled, 0, 1, true);
    case "End":
      return searchEnabled(disabled, disabled.length - 1, -1, true);
    default:
      return undefined;
  }
}

export function isTabKey(key: string): boolean {
  return key === "ArrowRight" || key === "ArrowLeft" || key === "Home" || key === "End";
}
