// An editable list of names: each row edits or removes its name, and the add row appends one, which shows at
// once as the last row until the list it was sent in arrives.
import { createEffect, createSignal, Index, on, onMount, Show } from "solid-js";
import { StippledAddButton } from "../../controls/stippled_add_button";
import { TextField } from "../../controls/text_field";
import { RemoveButton } from "./remove_button";
import "./authors_field.css";

export interface AuthorsFieldProps {
  authors: readonly string[];
  onChange: (authors: string[]) => Promise<unknown>;
}

// The list after row `index`, which showed `shown`, committed `text`; undefined when the list no longer holds
// `shown` there (it changed while the row was edited). Emptied rows go; names keep their spaces.
export function editedAuthors(
  authors: readonly string[],
  index: number,
  shown: string,
  text: string,
): string[] | undefined {
  if (authors[index] !== shown) return undefined;
  if (text.trim() === "") return authors.filter((_, at) => at !== index);
  return authors.map((author, at) => (at === index ? text : author));
}

function NewAuthorInput(props: { onDone: (text: string) => void }) {
  let input: HTMLInputElement | undefined;
  onMount(() => input?.focus());
  return (
    <div class="authors-field-row">
      <input
        ref={input}
        type="text"
        aria-label="New author"
        spellcheck={false}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.preventDefault();
            event.currentTarget.value = "";
            event.currentTarget.blur();
          } else if (event.key === "Enter") {
            event.preventDefault();
            event.currentTarget.blur();
          }
        }}
        onBlur={(event) => props.onDone(event.currentTarget.value)}
      />
    </div>
  );
}

export function AuthorsField(props: AuthorsFieldProps) {
  const [adding, setAdding] = createSignal(false);
  const [pending, setPending] = createSignal<string>();
  // The store changes the list in place, so its contents are what is watched.
  createEffect(on(() => [...props.authors], () => setPending(undefined), { defer: true }));

  const shown = () => {
    const extra = pending();
    return extra === undefined ? [...props.authors] : [...props.authors, extra];
  };
  const report = (error: unknown) => console.error("Could not change the authors:", error);

  const commitRow = (index: number, wasShown: string, text: string) => {
    const next = editedAuthors(props.authors, index, wasShown, text);
    return next === undefined ? undefined : props.onChange(next);
  };
  const remove = (index: number) => {
    if (index >= props.authors.length) return;
    props.onChange(props.authors.filter((_, at) => at !== index)).catch(report);
  };
  const finishAdding = (text: string) => {
    setAdding(false);
    if (text.trim() === "") return;
    setPending(text);
    props.onChange([...props.authors, text]).catch((error: unknown) => {
      setPending(undefined);
      report(error);
    });
  };

  return (
    <div class="authors-field">
      <Index each={shown()}>
        {(author, index) => {
          // What the row showed when its editing began.
          let atFocus = author();
          return (
            <div class="authors-field-row removable-row" onFocusIn={() => (atFocus = author())}>
              <TextField
                value={author()}
                ariaLabel={`Author ${index + 1}`}
                onCommit={(text) => commitRow(index, atFocus, text)}
              />
              <RemoveButton label={`Remove ${author()}`} onClick={() => remove(index)} />
            </div>
          );
        }}
      </Index>
      <Show when={adding()}>
        <NewAuthorInput onDone={finishAdding} />
      </Show>
      <StippledAddButton
        class="authors-field-add"
        title="Add author"
        aria-label="Add author"
        onClick={() => setAdding(true)}
      />
    </div>
  );
}
