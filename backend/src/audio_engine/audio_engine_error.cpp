// Texts and debug texts of the audio engine's refusals.

#include "backend/src/audio_engine/audio_engine_error.h"

#include "base/src/overloaded.h"
#include "corvane/src/document/debug_text.h"

namespace backend::audio_engine
{

// Renders a refusal in two forms by visiting its variant: a sentence with the id of the project or
// clip in it, and a debug record written through the caller's writer. Neither visitor has a
// catch-all, so a new kind of refusal does not compile until both functions handle it.
std::string AudioEngineError::message() const
{
    return std::visit(
        base::Overloaded{
            [](const NotActive&) -> std::string { return "The audio engine is not active"; },
            [](const ProjectNotFound& e) { return "Project not found: " + e.project.to_string(); },
            [](const ClipNotFound& e) { return "Clip not found: " + e.clip.to_string(); },
            [](const NotANotesClip& e) { return "Clip " + e.clip.to_string() + " is not a notes clip"; },
        },
        value);
}

void write_debug(corvane::document::DebugWriter& writer, const AudioEngineError& error)
{
    using E = AudioEngineError;
    // A refusal without data is written as a bare name; the others open a record, add their id and
    // close it with finish().
    std::visit(
        base::Overloaded{
            [&](const E::NotActive&) { writer.unit("NotActive"); },
            [&](const E::ProjectNotFound& e)
            { writer.record("ProjectNotFound").field("project", e.project).finish(); },
            [&](const E::ClipNotFound& e) { writer.record("ClipNotFound").field("clip", e.clip).finish(); },
            [&](const E::NotANotesClip& e) { writer.record("NotANotesClip").field("clip", e.clip).finish(); },
        },
        error.value);
}

} // namespace backend::audio_engine
