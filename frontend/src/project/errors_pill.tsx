// The toolbar's count of the errors the back end logged (failures of the program, not of the project), shown
// only while there are any, with a popover that lists them and can clear them.
import { createEffect, createSignal, For, on, onCleanup, onMount, Show } from "solid-js";
import { Portal } from "solid-js/web";
import type { LoggedError } from "../backend/protocol/events";
import { clearLoggedErrors, useLoggedErrors } from "./logged_errors";
import "./errors_pill.css";

function XCircleIcon() {
  return (
    <svg
      class="errors-pill-icon"
      width="16"
      height="16"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      aria-hidden="true"
    >
      <circle cx="12" cy="12" r="9" />
      <path d="M9 9l6 6M15 9l-6 6" />
    </svg>
  );
}

export function errorCountText(count: number): string {
  return count === 1 ? "1 error" : `${count} errors`;
}

// Date-times are year-month-day "T" hour:minute:second.
export function timeOfDay(dateTime: string): string {
  return dateTime.slice(11, 19);
}

export function entryTitle(entry: LoggedError): string {
  return entry.count > 1 ? `First ${entry.first_at}\nLast ${entry.last_at}` : entry.last_at;
}

function ErrorsEntry(props: { entry: LoggedError }) {
  return (
    <li class="errors-entry" title={entryTitle(props.entry)}>
      <div class="errors-entry-message">{props.entry.message}</div>
      <div class="errors-entry-meta">
        <span>{timeOfDay(props.entry.last_at)}</span>
        <span class="errors-entry-target">{props.entry.target}</span>
        <Show when={props.entry.count > 1}>
          <span class="errors-entry-count">×{props.entry.count}</span>
        </Show>
      </div>
      <Show when={props.entry.fields.length > 0}>
        <dl class="errors-entry-fields">
          <For each={props.entry.fields}>
            {(field) => (
              <>
                <dt>{field.name}</dt>
                <dd>{field.value}</dd>
              </>
            )}
          </For>
        </dl>
      </Show>
    </li>
  );
}

interface PopoverProps {
  pill: HTMLElement;
  entries: readonly LoggedError[];
  onClose: () => void;
}

function ErrorsPopover(props: PopoverProps) {
  const [at, setAt] = createSignal({ top: 0, left: 0 });
  let popover: HTMLDivElement | undefined;
  const place = () => {
    const box = props.pill.getBoundingClientRect();
    setAt({ top: box.bottom, left: box.left });
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") props.onClose();
  };
  const onMouseDown = (event: MouseEvent) => {
    const target = event.target;
    if (target instanceof Node && (props.pill.contains(target) || popover?.contains(target))) return;
    props.onClose();
  };
  onMount(() => {
    place();
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("mousedown", onMouseDown, true);
    window.addEventListener("resize", place);
  });
  onCleanup(() => {
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("mousedown", onMouseDown, true);
    window.removeEventListener("resize", place);
  });
  const newestFirst = () => [...props.entries].reverse();
  return (
    <div
      ref={popover}
      class="errors-popover"
      role="dialog"
      aria-label="Logged errors"
      style={{ top: `${at().top}px`, left: `${at().left}px` }}
    >
      <header class="errors-popover-header">
        <h2 class="errors-popover-title">Logged errors</h2>
        <button type="button" class="errors-popover-clear" onClick={clearLoggedErrors}>
          Clear
        </button>
      </header>
      <ul class="errors-list">
        <For each={newestFirst()}>{(entry) => <ErrorsEntry entry={entry} />}</For>
      </ul>
    </div>
  );
}

export function ErrorsPill() {
  const log = useLoggedErrors();
  const [open, setOpen] = createSignal(false);
  let pill: HTMLButtonElement | undefined;
  // Clearing the log closes the popover along with the pill.
  createEffect(
    on(
      () => log.entries.length === 0,
      (empty) => {
        if (empty) setOpen(false);
      },
    ),
  );
  return (
    <Show when={log.entries.length > 0}>
      <button
        ref={pill}
        type="button"
        class="errors-pill"
        aria-haspopup="dialog"
        aria-expanded={open()}
        title="Errors the backend logged"
        onClick={() => setOpen((was) => !was)}
      >
        <XCircleIcon />
        {errorCountText(log.entries.length)}
      </button>
      <Show when={open() && pill}>
        {(anchor) => (
          <Portal>
            <ErrorsPopover pill={anchor()} entries={log.entries} onClose={() => setOpen(false)} />
          </Portal>
        )}
      </Show>
    </Show>
  );
}
