// The strip along the top of a project window: status on the left and in the middle, the side panels'
// toggles and the feedback button on the right.
import { Show } from "solid-js";
import { sendFeedback } from "../app/app_menu";
import { Panel } from "../controls/panel";
import { WarningTriangleIcon } from "../controls/warning_triangle_icon";
import { ErrorsPill } from "./errors_pill";
import { useProblemCount } from "./problems_panel";
import { ChannelChip } from "./toolbar/channel_chip";
import { ToolbarAudioStatus } from "./toolbar/toolbar_audio_status";
import { UpdatePill } from "./toolbar/update_pill";
import { EnvelopeIcon, PlugIcon } from "./toolbar_icons";
import "./toolbar.css";

export interface ToolbarProps {
  showModulationPanel: boolean;
  onToggleModulationPanel: () => void;
  showProblemsPanel: boolean;
  onToggleProblemsPanel: () => void;
}

export function Toolbar(props: ToolbarProps) {
  const problemCount = useProblemCount();
  return (
    <Panel class="toolbar">
      <div class="toolbar-content">
        <div class="toolbar-left">
          <ChannelChip />
          <UpdatePill />
          <ErrorsPill />
        </div>
        <div class="toolbar-center">
          <ToolbarAudioStatus />
        </div>
        <div class="toolbar-right">
          <button
            type="button"
            class="toolbar-toggle-btn toolbar-problems-btn"
            classList={{ active: props.showProblemsPanel }}
            aria-pressed={props.showProblemsPanel}
            aria-label={props.showProblemsPanel ? "Hide problems panel" : "Show problems panel"}
            title="Problems"
            onClick={() => props.onToggleProblemsPanel()}
          >
            <WarningTriangleIcon size={16} />
            <Show when={problemCount() > 0}>
              <span class="toolbar-problems-count">{problemCount()}</span>
            </Show>
          </button>
          <button
            type="button"
            class="toolbar-toggle-btn"
            aria-label="Send feedback"
            title="Send Feedback"
            onClick={() => sendFeedback().catch((error: unknown) => console.error("Could not send feedback:", error))}
          >
            <EnvelopeIcon />
          </button>
          <button
            type="button"
            class="toolbar-toggle-btn"
            classList={{ active: props.showModulationPanel }}
            aria-pressed={props.showModulationPanel}
            aria-label={props.showModulationPanel ? "Hide modulation panel" : "Show modulation panel"}
            title={props.showModulationPanel ? "Hide Modulation Panel" : "Show Modulation Panel"}
            onClick={() => props.onToggleModulationPanel()}
          >
            <PlugIcon />
          </button>
        </div>
      </div>
    </Panel>
  );
}
