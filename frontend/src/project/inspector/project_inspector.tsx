// What the inspector shows while the project itself is selected: its title, authors and description, the
// value every context takes when nothing above a clip provides one, and the rate the game plays it at.
import { For, Show } from "solid-js";
import type { SampleRate } from "../../backend/protocol/values";
import { TextField } from "../../controls/text_field";
import { useDocument } from "../../stores/document/document_context";
import { contextKinds, contextName } from "../../stores/document/context_registry";
import { useProcess } from "../../stores/process/process_context";
import { rateText } from "../../vocabulary/value_formats";
import { AuthorsField } from "./authors_field";
import { ProjectContextInput } from "./project_context_input";
import "./project_inspector.css";

export const offeredSampleRates: readonly { hertz: number; key: SampleRate }[] = [
  { hertz: 44100, key: "44100" },
  { hertz: 48000, key: "48000" },
  { hertz: 88200, key: "88200" },
  { hertz: 96000, key: "96000" },
];

function SampleRateSelect() {
  const document = useDocument();
  const rate = () => document.document.sampleRate;
  const offered = () => offeredSampleRates.some((offer) => offer.hertz === rate());
  let select: HTMLSelectElement | undefined;
  // A refused choice goes back to the document's rate.
  const showDocumentRate = () => {
    if (!select) return;
    select.value = offeredSampleRates.find((offer) => offer.hertz === rate())?.key ?? "";
  };
  return (
    <select
      ref={select}
      aria-label="Target sample rate"
      onChange={(event) => {
        document.actions.setSampleRate(event.currentTarget.value as SampleRate).catch((error: unknown) => {
          showDocumentRate();
          console.error("Could not change the sample rate:", error);
        });
      }}
    >
      <For each={offeredSampleRates}>
        {(offer) => (
          <option value={offer.key} selected={offer.hertz === rate()}>
            {rateText(offer.hertz)}
          </option>
        )}
      </For>
      <Show when={!offered()}>
        <option value="" selected disabled>
          {`${rateText(rate())} (custom)`}
        </option>
      </Show>
    </select>
  );
}

export function ProjectInspector() {
  const document = useDocument();
  const process = useProcess();
  const actions = document.actions;
  const deviceRate = () => {
    const engine = process.selectors.sampleRate();
    return process.process.active && engine !== null && engine !== document.document.sampleRate ? engine : undefined;
  };

  return (
    <div class="project-inspector">
      <h3 class="section-heading">Project</h3>
      <p>Title</p>
      <TextField
        value={document.document.name}
        ariaLabel="Title"
        spellcheck
        onCommit={(text) => actions.setName(text)}
      />
      <p class="project-inspector-label-top">Authors</p>
      <AuthorsField authors={document.document.authors} onChange={(authors) => actions.setAuthors(authors)} />
      <p class="project-inspector-label-top">Description</p>
      <TextField
        multiline
        value={document.document.description}
        ariaLabel="Description"
        spellcheck
        onCommit={(text) => actions.setDescription(text)}
      />
      <h3 class="section-heading">Contexts</h3>
      <For each={contextKinds()}>
        {(context) => (
          <>
            <p
              title={`What clips play at for ${contextName(context)} when nothing above them provides one, in Vessik and in the game.`}
            >
              {contextName(context)}
            </p>
            <ProjectContextInput context={context} />
          </>
        )}
      </For>
      <h3 class="section-heading">Audio</h3>
      <p title="The rate the game plays this project at. Vessik plays it at your audio device's own rate, resampling when the two differ.">
        Sample rate
      </p>
      <SampleRateSelect />
      <Show when={deviceRate()}>
        {(engine) => (
          <p class="project-inspector-note">
            {`The audio device runs at ${rateText(engine())}, so playback is resampled to it.`}
          </p>
        )}
      </Show>
    </div>
  );
}
