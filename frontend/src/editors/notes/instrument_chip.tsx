// The toolbar chip of a notes clip whose notes reach no instrument yet: previews play on a dummy synth, and
// its button appends an instrument to every channel that still gives out notes. UI thread only.
import { Show } from "solid-js";
import { TbOutlineVolume } from "solid-icons/tb";
import { MutationFailed } from "../../backend/client";
import type { ClipId, DeviceKind } from "../../backend/protocol/values";
import { openPopupMenu, popupMenuPosition, type MenuItemSpec } from "../../controls/popup_menu";
import { instrumentDevices, searchDevices, type DeviceEntry } from "../../mixer/device_catalogue";
import { showMessage } from "../../platform/dialog";
import { useDocument } from "../../stores/document/document_context";
import { clipOutputs, hasNotesOutput } from "../../stores/document/entries";

export interface InstrumentChipProps {
  clip: ClipId;
}

export function InstrumentChip(props: InstrumentChipProps) {
  const { document, actions } = useDocument();
  const shows = () => {
    const clip = document.clips[props.clip];
    return clip !== undefined && hasNotesOutput(clip);
  };

  async function addInstrument(kind: DeviceKind): Promise<void> {
    const clip = document.clips[props.clip];
    if (!clip) return;
    // Read at the pick: the outputs may have changed while the menu was open.
    const channels = clipOutputs(clip).filter((output) => output.dataType.type === "notes");
    if (channels.length === 0) return;
    try {
      await actions.transaction("Add Instrument", (builder) => {
        for (const output of channels) {
          const count = clip.mixer.channels[output.id]?.devices.length ?? 0;
          builder.mixerInsertDevice(props.clip, output.id, kind, count);
        }
      });
    } catch (error) {
      const message = error instanceof MutationFailed ? error.error.message : String(error);
      await showMessage(message, { title: "Couldn't add the instrument", kind: "error" });
    }
  }

  const item = (entry: DeviceEntry): MenuItemSpec => ({
    type: "item",
    text: entry.label,
    action: () => addInstrument(entry.kind),
  });

  function openMenu(event: MouseEvent): void {
    const instruments = instrumentDevices();
    const at = popupMenuPosition(event);
    openPopupMenu(at.x, at.y, instruments.map(item), {
      search: {
        placeholder: "Search instruments",
        noResults: "No matching instruments",
        results: (query) => searchDevices(instruments, query).map(item),
      },
    });
  }

  return (
    <Show when={shows()}>
      <div class="notes-toolbar-hint">
        <div
          class="notes-toolbar-hint-chip"
          title="Previews play on a plain dummy synth until this clip's notes reach an instrument"
        >
          <TbOutlineVolume class="notes-toolbar-hint-icon" size={14} />
          <span class="notes-toolbar-hint-text">Dummy sound</span>
          <button type="button" class="notes-toolbar-hint-action" onClick={openMenu}>
            Add Instrument
          </button>
        </div>
      </div>
    </Show>
  );
}
