#pragma once
// The refusal of an audio file longer than the frame count a clip range can address. Plain value.

#include <cstdint>
#include <string>

namespace corvane::document
{
class DebugWriter;
} // namespace corvane::document

namespace corvane::document::asset
{

struct BeyondFrameRange
{
    // The most frames an asset may hold: frame positions are kept as unsigned 32-bit counts.
    static constexpr std::uint64_t max_frames = 4294967295;

    std::uint64_t frames = 0;

    // "5000000000 frames, past the 4294967295 Corvane Vessik handles".
    std::string message() const;

    friend constexpr bool operator==(const BeyondFrameRange&, const BeyondFrameRange&) = default;
};

// "BeyondFrameRange { frames: 5000000000 }".
void write_debug(DebugWriter& writer, const BeyondFrameRange& refusal);

} // namespace corvane::document::asset
