#pragma once
// The refusal of an audio engine request or command, with the text the reply carries and its debug text.
// Plain value; control thread.

#include "backend/src/protocol/project_id.h"
#include "corvane/src/document/uuid_id.h"

#include <string>
#include <variant>

namespace backend::audio_engine
{

struct AudioEngineError
{
    struct NotActive
    {
        friend bool operator==(const NotActive&, const NotActive&) = default;
    };
    struct ProjectNotFound
    {
        protocol::ProjectId project;
        friend bool operator==(const ProjectNotFound&, const ProjectNotFound&) = default;
    };
    struct ClipNotFound
    {
        corvane::document::ClipId clip;
        friend bool operator==(const ClipNotFound&, const ClipNotFound&) = default;
    };
    struct NotANotesClip
    {
        corvane::document::ClipId clip;
        friend bool operator==(const NotANotesClip&, const NotANotesClip&) = default;
    };

    std::variant<NotActive, ProjectNotFound, ClipNotFound, NotANotesClip> value;

    // "The audio engine is not active", "Project not found: 0f8e…", "Clip 0f8e… is not a notes clip".
    std::string message() const;

    friend bool operator==(const AudioEngineError&, const AudioEngineError&) = default;
};

// "NotActive", "ProjectNotFound { project: ProjectId(…) }", "NotANotesClip { clip: ClipId(…) }".
void write_debug(corvane::document::DebugWriter& writer, const AudioEngineError& error);

} // namespace backend::audio_engine
