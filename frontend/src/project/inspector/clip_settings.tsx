// A clip's general settings: its name, description, colour and whether it is public.
import type { ClipId } from "../../backend/protocol/values";
import { TextField } from "../../controls/text_field";
import { Toggle } from "../../controls/toggle";
import { useClip } from "../../modulation/use_clip";
import { useDocument } from "../../stores/document/document_context";
import { PALETTE_SIZE, paletteColorCss, paletteIndex, paletteName } from "../../vocabulary/colors";
import { clipNameInTree } from "../../vocabulary/labels";
import { ColorPaletteGrid } from "./color_palette_grid";
import "./clip_settings.css";

// An emptied name field gives the clip back its default name.
export function enteredName(text: string): string | null {
  return text.trim() === "" ? null : text;
}

export function ClipSettings(props: { id: ClipId }) {
  const document = useDocument();
  const clip = useClip(props.id);
  const isPublic = () => clip.clip()?.public ?? false;

  return (
    <div class="clip-settings">
      <TextField
        class="clip-name-input"
        ariaLabel="Clip name"
        value={clip.clip() ? clipNameInTree(document.document, props.id) : ""}
        onCommit={(text) => clip.actions.rename(enteredName(text))}
      />
      <TextField
        multiline
        class="clip-description-input"
        ariaLabel="Clip description"
        spellcheck
        placeholder={isPublic() ? "Description, visible outside the project" : "Description"}
        value={clip.clip()?.description}
        onCommit={(text) => clip.actions.setDescription(text)}
      />
      <ColorPaletteGrid
        size={PALETTE_SIZE}
        value={paletteIndex(clip.clip()?.color)}
        colorCss={(index) => paletteColorCss({ palette_index: index })}
        colorName={(index) => paletteName({ palette_index: index })}
        onChange={(index) =>
          clip.actions.setColor({ palette_index: index }).catch((error: unknown) => {
            console.error("Could not change the clip's colour:", error);
          })
        }
      />
      <label class="clip-settings-toggle">
        <span class="clip-settings-toggle-label">Public</span>
        <Toggle
          ariaLabel="Public"
          value={{ kind: "known", value: isPublic() }}
          onChange={(event) => clip.actions.setPublic((event.target as HTMLInputElement).checked)}
        />
      </label>
    </div>
  );
}
