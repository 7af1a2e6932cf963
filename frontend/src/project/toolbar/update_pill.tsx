// The toolbar's word about a newer release: a quiet note while it downloads, then a pill that opens the
// update dialog. Whether the user has seen the pill, and the dialog's open flag, start afresh each time the
// pill appears.
import { createEffect, createSignal, Match, on, onCleanup, Show, Switch } from "solid-js";
import { installUpdate, updateState } from "../../updates/updates";
import { UpdateModal } from "./update_modal";
import "./update_pill.css";

const pulseMs = 1200;

function ArrowUpCircleIcon() {
  return (
    <svg
      class="update-pill-icon"
      width="16"
      height="16"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      <circle cx="12" cy="12" r="9.5" />
      <path d="M12 16.5v-9M8 11l4-4 4 4" />
    </svg>
  );
}

function SpinnerIcon() {
  return (
    <svg
      class="update-pill-icon update-pill-spinner"
      width="16"
      height="16"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="2.5"
      stroke-linecap="round"
      aria-hidden="true"
    >
      <path d="M12 3a9 9 0 1 1-9 9" />
    </svg>
  );
}

function ReadyPill() {
  const [seen, setSeen] = createSignal(false);
  const [open, setOpen] = createSignal(false);
  const [pulsing, setPulsing] = createSignal(false);
  let timer: ReturnType<typeof setTimeout> | undefined;
  createEffect(
    on(
      () => updateState.pulse,
      () => {
        clearTimeout(timer);
        setPulsing(true);
        timer = setTimeout(() => setPulsing(false), pulseMs);
      },
      { defer: true },
    ),
  );
  onCleanup(() => clearTimeout(timer));

  return (
    <>
      <button
        type="button"
        class="update-pill"
        classList={{ "update-pill-seen": seen(), "update-pill-pulse": pulsing() }}
        aria-haspopup="dialog"
        title={`Update to ${updateState.stagedVersion ?? ""} is ready`}
        onClick={() => {
          setSeen(true);
          setOpen(true);
        }}
      >
        <ArrowUpCircleIcon />
        Update ready
      </button>
      <Show when={open()}>
        <UpdateModal
          currentVersion={updateState.currentVersion}
          stagedVersion={updateState.stagedVersion}
          notes={updateState.notes}
          onClose={() => setOpen(false)}
          onInstall={() => void installUpdate()}
        />
      </Show>
    </>
  );
}

export function UpdatePill() {
  return (
    <Switch>
      <Match when={updateState.status === "downloading"}>
        <span class="update-pill update-pill-busy" aria-live="polite">
          <SpinnerIcon />
          Downloading update…
        </span>
      </Match>
      <Match when={updateState.status === "ready"}>
        <ReadyPill />
      </Match>
    </Switch>
  );
}
