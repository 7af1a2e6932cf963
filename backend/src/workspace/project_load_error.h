#pragma once
// Why a project folder could not be loaded, with the text the open failure shows under its headline and its
// debug text. Plain value; control thread.

#include "corvane/src/document/storage/errors.h"

#include <cstdint>
#include <string>
#include <variant>

namespace backend::workspace
{

struct ProjectLoadError
{
    struct Document
    {
        corvane::document::storage::DocumentLoadError error;
        friend bool operator==(const Document&, const Document&) = default;
    };
    // An asset whose recorded length is past what a frame position reaches; `path` as the registry stores it.
    struct AudioTooLong
    {
        std::string path;
        std::uint64_t frames = 0;
        friend bool operator==(const AudioTooLong&, const AudioTooLong&) = default;
    };

    std::variant<Document, AudioTooLong> value;

    // The load error's own text, or "Audio file … is too long: 5000000000 frames, past the 4294967295 …".
    std::string message() const;

    friend bool operator==(const ProjectLoadError&, const ProjectLoadError&) = default;
};

// "Document(NoVersion)", "AudioTooLong { path: \"…\", frames: 5000000000 }".
void write_debug(corvane::document::DebugWriter& writer, const ProjectLoadError& error);

} // namespace backend::workspace
