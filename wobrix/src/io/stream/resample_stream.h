#pragma once
// A reader seen at another sample rate: frames handed out at the target rate, seeking by target-rate frame.
// Used by one thread at a time (a stream worker or a loading thread); owns its reader and window and shares
// the read-only resampler with the other streams of its source rate.

#include "base/src/result.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/core/resample/rational.h"
#include "wobrix/src/io/format/reader.h"
#include "wobrix/src/io/stream/resample_window.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace wobrix::io::stream
{

class ResampleStream
{
public:
    using Resampler = core::resample::RationalResampler;

    // The most target-rate frames one window refill serves: about 1,024 source frames' worth.
    static std::size_t chunk_frames_for(const Resampler& resampler) noexcept;
    // Source frames the window needs for one chunk: 0 for the identity.
    static std::size_t window_capacity_for(const Resampler& resampler, std::size_t chunk_frames) noexcept;

    // Starts at output frame 0 with an empty window. `reader` stands at source frame `source_offset`, which
    // becomes the stream's frame 0.
    ResampleStream(format::FormatReader reader, std::shared_ptr<const Resampler> resampler,
                   std::uint64_t source_offset = 0);

    // Frames written to the destination's start, start + 1, ...; fewer only at the end of the source, 0 after
    // it. The destination has the stream's channel count.
    base::Result<std::size_t> read(core::AudioSlice destination);
    // Positions the stream so that its next frame is output frame `output_frame`. Past the end, the stream
    // stands at its end and `PastEnd` tells it; a `Source` error leaves the position unknown until a seek
    // succeeds.
    base::Result<void, format::StreamSeekError> seek(std::uint64_t output_frame);

    std::size_t channels() const noexcept { return channels_; }
    std::size_t chunk_frames() const noexcept { return chunk_frames_; }
    std::uint64_t output_position() const noexcept { return output_position_; }
    core::resample::SourcePosition source_position() const noexcept { return source_position_; }
    bool is_position_valid() const noexcept { return position_valid_; }
    std::uint64_t source_offset() const noexcept { return source_offset_; }
    const ResampleWindow& window() const noexcept { return window_; }
    const format::FormatReader& reader() const noexcept { return reader_; }
    const Resampler& resampler() const noexcept { return *resampler_; }

private:
    base::Result<std::size_t> read_identity(core::AudioSlice destination);
    base::Result<std::size_t> read_resampled(core::AudioSlice destination);
    // Output frames from the current position whose source frame lies below the window's end, at most `k`.
    std::size_t frames_before_end(std::size_t k) const noexcept;
    // Target-rate frames of a source of `frames` frames (negative counts as 0).
    unsigned __int128 target_length(__int128 frames) const noexcept;

    base::Result<void, format::StreamSeekError> seek_identity(std::uint64_t output_frame);
    base::Result<void, format::StreamSeekError> seek_resampled(std::uint64_t output_frame);
    // The reader ended at `source_end` (an absolute frame) before the frame sought: the stream stands at its
    // end.
    base::Result<void, format::StreamSeekError> stop_at_source_end(std::uint64_t source_end);
    base::Result<void, format::StreamSeekError> fail_source(format::StreamSeekError error);
    base::Result<void, format::StreamSeekError> fail_source(std::string_view message);

    format::FormatReader reader_;
    std::shared_ptr<const Resampler> resampler_;
    std::size_t channels_;
    std::size_t chunk_frames_;
    ResampleWindow window_;
    std::uint64_t source_offset_;
    std::uint64_t output_position_ = 0;
    core::resample::SourcePosition source_position_;
    bool position_valid_ = true;
    // Per-channel views handed to the resampler, sized once so that reads allocate nothing.
    std::vector<std::span<const float>> held_;
    std::vector<std::span<float>> targets_;
};

} // namespace wobrix::io::stream
