// The dialog that offers the downloaded update with its release notes. It keeps the keyboard inside itself
// while open and gives the focus back to where it was when it closes. Links in the notes never load inside
// the window: web addresses open in the system's browser, others do nothing.
import MarkdownIt from "markdown-it";
import { onCleanup, onMount, Show } from "solid-js";
import { Portal } from "solid-js/web";
import { openExternal } from "../../platform/opener";
import "./update_modal.css";

export interface UpdateModalProps {
  currentVersion: string | null;
  stagedVersion: string | null;
  notes: string | null;
  onClose: () => void;
  onInstall: () => void;
}

// Raw HTML in the notes shows as text; bare web addresses become links.
const markdown = new MarkdownIt("commonmark", { html: false, linkify: true }).enable("linkify");

export function renderNotes(notes: string): string {
  return markdown.render(notes);
}

const focusableSelector = 'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"])';

export function isWebAddress(address: string): boolean {
  return /^https?:/i.test(address);
}

function openNotesLink(event: MouseEvent): void {
  const link = event.target instanceof Element ? event.target.closest("a") : null;
  if (!link) return;
  event.preventDefault();
  const address = link.getAttribute("href") ?? "";
  if (!isWebAddress(address)) return;
  openExternal(address).catch((error: unknown) => console.error("Could not open the link:", error));
}

export function UpdateModal(props: UpdateModalProps) {
  let dialog: HTMLDivElement | undefined;
  const before = document.activeElement;

  const trapTab = (event: KeyboardEvent): void => {
    if (!dialog) return;
    const focusable = [...dialog.querySelectorAll<HTMLElement>(focusableSelector)];
    const first = focusable[0];
    const last = focusable.at(-1);
    if (!first || !last) {
      event.preventDefault();
      return;
    }
    const at = document.activeElement instanceof HTMLElement ? focusable.indexOf(document.activeElement) : -1;
    if (event.shiftKey && at <= 0) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (at === -1 || at === focusable.length - 1)) {
      event.preventDefault();
      first.focus();
    }
  };
  const onKeyDown = (event: KeyboardEvent): void => {
    if (event.key === "Escape") {
      event.preventDefault();
      props.onClose();
    } else if (event.key === "Tab") {
      trapTab(event);
    }
  };

  onMount(() => {
    window.addEventListener("keydown", onKeyDown, true);
    dialog?.focus();
  });
  onCleanup(() => {
    window.removeEventListener("keydown", onKeyDown, true);
    if (before instanceof HTMLElement) before.focus();
  });

  return (
    <Portal>
      <div
        class="update-modal-backdrop"
        onMouseDown={(event) => {
          // Only a press that starts on the backdrop itself; one that starts in the dialog may end anywhere.
          // Its default would move the focus to the body after the close has given it back.
          if (event.target !== event.currentTarget) return;
          event.preventDefault();
          props.onClose();
        }}
      >
        <div
          ref={dialog}
          class="update-modal"
          role="dialog"
          aria-modal="true"
          aria-label="Update available"
          tabindex="-1"
        >
          <header class="update-modal-header">
            <h2 class="update-modal-title">Update available</h2>
            <div class="update-modal-versions">
              <span class="update-chip">{props.currentVersion}</span>
              <span class="update-modal-arrow">→</span>
              <span class="update-chip update-chip-new">{props.stagedVersion}</span>
            </div>
          </header>
          <Show
            when={props.notes}
            fallback={
              <div class="update-modal-notes update-modal-notes-empty">A new version is ready to install.</div>
            }
          >
            {(text) => (
              <div
                class="update-modal-notes"
                // The notes come from the release manifest; markdown-it escapes any HTML in them.
                innerHTML={renderNotes(text())}
                onClick={openNotesLink}
              />
            )}
          </Show>
          <footer class="update-modal-actions">
            <button type="button" class="update-modal-later" onClick={() => props.onClose()}>
              Later
            </button>
            <button type="button" class="update-modal-install" onClick={() => props.onInstall()}>
              Install &amp; Restart
            </button>
          </footer>
        </div>
      </div>
    </Portal>
  );
}
