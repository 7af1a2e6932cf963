// Text and debug text of a failed project load.

#include "backend/src/workspace/project_load_error.h"

#include "corvane/src/document/asset/beyond_frame_range.h"
#include "corvane/src/document/debug_text.h"

namespace backend::workspace
{

// Tests for Document and takes the other alternative as given: a third one added to the variant
// would make std::get throw here and in write_debug until both handle it.
std::string ProjectLoadError::message() const
{
    if (const auto* document = std::get_if<Document>(&value))
        return document->error.message();
    const AudioTooLong& too_long = std::get<AudioTooLong>(value);
    return "Audio file " + too_long.path +
           " is too long: " + corvane::document::asset::BeyondFrameRange{too_long.frames}.message();
}

// Picks the alternative as message() does, but keeps the raw fields: the path and frame count stay
// separate values instead of being worked into a sentence.
void write_debug(corvane::document::DebugWriter& writer, const ProjectLoadError& error)
{
    if (const auto* document = std::get_if<ProjectLoadError::Document>(&error.value))
    {
        writer.tuple("Document").field(document->error).finish();
        return;
    }
    const auto& too_long = std::get<ProjectLoadError::AudioTooLong>(error.value);
    writer.record("AudioTooLong")
        .field("path", std::string_view(too_long.path))
        .field("frames", too_long.frames)
        .finish();
}

} // namespace backend::workspace
