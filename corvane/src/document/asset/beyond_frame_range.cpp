// Text and debug text of the frame-range refusal.

#include "corvane/src/document/asset/beyond_frame_range.h"

#include "corvane/src/document/debug_text.h"

namespace corvane::document::asset
{

std::string BeyondFrameRange::message() const
{
    return std::to_string(frames) + " frames, past the " + std::to_string(max_frames) +
           " Corvane Vessik handles";
}

void write_debug(DebugWriter& writer, const BeyondFrameRange& refusal)
{
    writer.record("BeyondFrameRange").field("frames", refusal.frames).finish();
}

} // namespace corvane::document::asset
