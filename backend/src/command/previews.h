#pragma once
// Previews on the running program of the active project: a device or modulator parameter set to a value
// while the user drags it, a modulation depth likewise, and each put back to the document's value on cancel.
// The document is not changed. State thread.

#include "backend/src/command/command_dispatch.h"

namespace backend::command
{

// Only device parameters and an LFO's frequency can be previewed; other targets answer `sent` false.
base::Result<CommandOutcome>
preview_input_value(const workspace::Workspace& workspace, const audio_engine::AudioEngine& engine,
                    const protocol::request::audio_engine_command::PreviewInputValue& command);

// Writes the depth to a core input, an instance input or context, or scaled onto a device parameter; a
// modulator parameter takes none.
base::Result<CommandOutcome>
preview_modulation_depth(const workspace::Workspace& workspace, const audio_engine::AudioEngine& engine,
                         const protocol::request::audio_engine_command::PreviewModulationDepth& command);

} // namespace backend::command
