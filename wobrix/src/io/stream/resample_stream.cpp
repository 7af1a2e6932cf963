// Reading and seeking a resample stream. Runs on the one thread that owns the stream (a stream worker or a
// loading thread); reads allocate nothing of their own.

#include "wobrix/src/io/stream/resample_stream.h"

#include "base/src/stop.h"
#include "wobrix/src/io/stream/resample_messages.h"

#include <algorithm>
#include <limits>
#include <string>

namespace wobrix::io::stream
{
namespace
{

using Wide = unsigned __int128;
using SignedWide = __int128;
using format::StreamSeekError;
using SeekResult = base::Result<void, StreamSeekError>;

// Held in 128 bits so that comparisons with 128-bit positions happen before a narrowing cast, not
// after it.
constexpr SignedWide max_i64 = std::numeric_limits<std::int64_t>::max();
constexpr Wide max_u64 = std::numeric_limits<std::uint64_t>::max();

// Caps a chunk twice: as output frames, and as the source frames that an output chunk may step
// over.
constexpr std::size_t max_chunk_frames = 1024;

// `end` counts target-rate frames from the stream's own frame 0, not frames of the file.
SeekResult past_end(std::uint64_t end)
{
    return base::fail(StreamSeekError{StreamSeekError::PastEnd{end}});
}

// Gives 0 for a layout without a channel count, which leaves the per-channel view vectors empty.
std::size_t stream_channels(const format::FormatReader& reader)
{
    return format::channel_count(reader.codec_params().channel_layout).value_or(0);
}

} // namespace

// Scales 1024 source frames to the target rate and caps the result at 1024. From 96000 to 48000
// that gives 512; from 44100 to 48000 the quotient 1114 is cut to 1024.
std::size_t ResampleStream::chunk_frames_for(const Resampler& resampler) noexcept
{
    const std::uint64_t source = resampler.source_rate();
    const std::uint64_t target = resampler.target_rate();
    // The division below would give 0 here. A chunk needs at least one frame, or the read loop
    // could not advance and `chunk_frames - 1` would wrap.
    if (max_chunk_frames * target < source)
        return 1;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(max_chunk_frames, max_chunk_frames * target / source));
}

std::size_t ResampleStream::window_capacity_for(const Resampler& resampler, std::size_t chunk_frames) noexcept
{
    if (resampler.is_identity())
        return 0;
    // Only the steps between the chunk's first and last output frame count, hence the minus 1.
    // Adding phases - 1 rounds up, which also covers a chunk starting at the highest phase. With
    // 512 frames, a step numerator of 2 and 1 phase, the span is 1022 source frames, and the taps
    // come on top.
    const Wide span = Wide{chunk_frames - 1} * resampler.step_numerator();
    const Wide capacity =
        (span + resampler.phases() - 1) / resampler.phases() + Wide{resampler.taps_per_phase()};
    // Frames are counted in signed 64 bits in the window.
    base::check(capacity <= static_cast<Wide>(max_i64) && capacity <= std::numeric_limits<std::size_t>::max(),
                messages::window_span_overflows);
    return static_cast<std::size_t>(capacity);
}

// Members initialise in the header's declaration order, which this list depends on: the channel
// count needs reader_, the chunk size needs the checked resampler_, and the window needs both
// results.
ResampleStream::ResampleStream(format::FormatReader reader, std::shared_ptr<const Resampler> resampler,
                               std::uint64_t source_offset)
    : reader_(std::move(reader)),
      resampler_((base::check(resampler != nullptr, "wobrix::io::stream: a resample stream has a resampler"),
                  std::move(resampler))),
      channels_(stream_channels(reader_)), chunk_frames_(chunk_frames_for(*resampler_)),
      window_(channels_, window_capacity_for(*resampler_, chunk_frames_)), source_offset_(source_offset),
      held_(channels_), targets_(channels_)
{
}

// A failed seek blocks reading here until a later seek sets position_valid_ again.
base::Result<std::size_t> ResampleStream::read(core::AudioSlice destination)
{
    if (!position_valid_)
        return base::fail_message(std::string(messages::position_unknown));
    base::check(destination.channels() == channels_,
                "wobrix::io::stream: a resample stream reads into a destination of its own channel count");
    if (resampler_->is_identity())
        return read_identity(destination);
    return read_resampled(destination);
}

base::Result<std::size_t> ResampleStream::read_identity(core::AudioSlice destination)
{
    std::size_t written = 0;
    // The reader may deliver fewer frames than asked, so the slice's start moves on and the loop
    // asks again; only a count of 0 means the end.
    while (written < destination.frames())
    {
        auto read = reader_.read_frames(
            core::AudioSlice(destination.buffer(), destination.start() + written, destination.end()));
        if (!read)
            return base::fail(std::move(read).error());
        if (*read == 0)
            break;
        written += *read;
        output_position_ += *read;
    }
    return written;
}

// Each round refills the window for one chunk, renders it and then advances the source position,
// so a long destination never asks the window for more than its capacity was computed for.
base::Result<std::size_t> ResampleStream::read_resampled(core::AudioSlice destination)
{
    const Resampler& r = *resampler_;
    const std::uint64_t half_width = r.half_width();
    std::size_t written = 0;
    while (written < destination.frames())
    {
        std::size_t k = std::min(destination.frames() - written, chunk_frames_);
        const core::resample::SourcePosition at = source_position_;
        // Source frame under the chunk's last output frame. From frame 10, phase 1, with k = 3,
        // step numerator 2 and 3 phases: 10 + (1 + 4) / 3 = 11.
        const SignedWide last =
            at.frame + static_cast<SignedWide>((at.phase + Wide{k - 1} * r.step_numerator()) / r.phases());
        // Must come before the refill, whose arguments are narrowed to signed 64 bits.
        if (last + half_width > max_i64)
            return base::fail_message(std::string(messages::position_overflows));
        // Output frame n reads source frames n - (B - 1) .. n + B.
        const std::int64_t first_needed = at.frame - static_cast<std::int64_t>(half_width - 1);
        auto refilled = window_.refill(reader_, first_needed, static_cast<std::int64_t>(last + half_width));
        if (!refilled)
            return base::fail(std::move(refilled).error());
        if (window_.ended())
        {
            // The window ended, so the chunk may reach past the source; k shrinks to the frames
            // that still start inside it.
            k = frames_before_end(k);
            if (k == 0)
                break;
        }
        // k is not passed to render; the length of the target views carries it, so they are cut
        // only after k is final.
        for (std::size_t c = 0; c < channels_; ++c)
        {
            held_[c] = window_.held(c);
            targets_[c] = destination.channel(c).subspan(written, k);
        }
        r.render(held_, window_.start(), at, targets_);
        // Rendering used the copy `at`; only now does the stored position move, by the trimmed k.
        if (!r.advance(source_position_, k))
            return base::fail_message(std::string(messages::position_overflows));
        output_position_ += k;
        written += k;
    }
    return written;
}

std::size_t ResampleStream::frames_before_end(std::size_t k) const noexcept
{
    const SignedWide remaining = SignedWide{window_.end()} - source_position_.frame;
    if (remaining <= 0)
        return 0;
    // Output frame i from here reads source frame n + (phase + i·a) div phases, which is below the end
    // exactly when phase + i·a < remaining · phases.
    const Wide limit = static_cast<Wide>(remaining) * resampler_->phases() - source_position_.phase;
    const Wide a = resampler_->step_numerator();
    // Counts the i with i·a < limit by rounding up. With remaining 2, 3 phases, phase 1 and a = 2,
    // limit is 5 and count is 3: the values 1, 3 and 5 lie below 6, and 7 does not.
    const Wide count = (limit + a - 1) / a;
    return static_cast<std::size_t>(std::min<Wide>(count, k));
}

// Rounds up, so a last output frame that starts inside the source counts. 100 frames from 44100 to
// 48000 give 109, since output frame 108 falls at source frame 99.2.
unsigned __int128 ResampleStream::target_length(__int128 frames) const noexcept
{
    if (frames <= 0)
        return 0;
    const Wide source = resampler_->source_rate();
    return (static_cast<Wide>(frames) * resampler_->target_rate() + source - 1) / source;
}

base::Result<void, StreamSeekError> ResampleStream::seek(std::uint64_t output_frame)
{
    if (resampler_->is_identity())
        return seek_identity(output_frame);
    if (const auto total = reader_.total_frames())
    {
        // Signed arithmetic: an offset beyond the total gives a negative length, which becomes an
        // end of 0.
        const Wide end = target_length(SignedWide{*total} - source_offset_);
        // Seeking exactly to the end is not an error. Beyond it, the stream is first placed at the
        // end and only then reports PastEnd, so the position stays valid.
        if (output_frame > end)
        {
            // end < output_frame, so it fits in 64 bits.
            if (auto at_end = seek_resampled(static_cast<std::uint64_t>(end)); !at_end)
                return at_end;
            return past_end(static_cast<std::uint64_t>(end));
        }
    }
    return seek_resampled(output_frame);
}

base::Result<void, StreamSeekError> ResampleStream::seek_identity(std::uint64_t output_frame)
{
    std::uint64_t target = 0;
    if (__builtin_add_overflow(output_frame, source_offset_, &target))
        return fail_source(messages::seek_overflows_u64);
    auto seeked = reader_.seek(target);
    if (seeked)
    {
        position_valid_ = true;
        output_position_ = output_frame;
        return {};
    }
    if (const auto* end = seeked.error().past_end())
    {
        position_valid_ = true;
        // The reader reports an absolute frame: an end of 1000 with offset 200 becomes 800, and an
        // end before the offset becomes 0.
        output_position_ = end->end > source_offset_ ? end->end - source_offset_ : 0;
        return past_end(output_position_);
    }
    return fail_source(std::move(seeked).error());
}

// Changes the stored position only after the reader has moved, so that reader, window and position
// agree.
base::Result<void, StreamSeekError> ResampleStream::seek_resampled(std::uint64_t output_frame)
{
    const Resampler& r = *resampler_;
    const auto at = r.seek_helper(output_frame);
    if (!at)
        return fail_source(messages::seek_overflows_isize);
    // The window starts where the output frame's first tap reads, but never before the file's frame 0.
    const SignedWide w = std::max(SignedWide{at->frame} - static_cast<SignedWide>(r.half_width()) + 1,
                                  -SignedWide{source_offset_});
    // Back to the file's numbering; the clamp keeps this at 0 or above. With half width 16, offset
    // 10 and source frame 3, w is max(-12, -10) = -10, and absolute is 0.
    const SignedWide absolute = w + source_offset_;
    if (absolute > static_cast<SignedWide>(max_u64))
        return fail_source(messages::seek_overflows_isize);

    auto seeked = reader_.seek(static_cast<std::uint64_t>(absolute));
    if (seeked)
    {
        position_valid_ = true;
        window_.restart(static_cast<std::int64_t>(w));
        source_position_ = *at;
        output_position_ = output_frame;
        // With a declared total, seek() has already compared the target with the end.
        if (reader_.total_frames())
            return {};
        // Without a declared total only reading tells whether the frame lies past the end.
        if (auto filled = window_.refill(reader_, static_cast<std::int64_t>(w), at->frame); !filled)
            return fail_source(StreamSeekError{StreamSeekError::Source{std::move(filled).error()}});
        if (window_.ended())
        {
            // The window counts from the stream's frame 0, so its end needs no offset subtracted.
            const Wide end = target_length(window_.end());
            if (output_frame > end)
            {
                // The repeated seek asks for `end` itself, which does not exceed the end just
                // found, so it stops there instead of recursing again.
                if (auto at_end = seek_resampled(static_cast<std::uint64_t>(end)); !at_end)
                    return at_end;
                return past_end(static_cast<std::uint64_t>(end));
            }
        }
        return {};
    }
    if (const auto* reached = seeked.error().past_end())
        return stop_at_source_end(reached->end);
    return fail_source(std::move(seeked).error());
}

// Reached when the reader cannot even reach the first tap's frame. Everything is computed and
// range-checked before any member changes.
base::Result<void, StreamSeekError> ResampleStream::stop_at_source_end(std::uint64_t source_end)
{
    const SignedWide relative_end = SignedWide{source_end} - source_offset_;
    const Wide end = target_length(relative_end);
    // An end beyond 64 bits yields no position, and the check below turns that into a failure
    // before the optional is read.
    const auto end_position =
        end <= max_u64 ? resampler_->seek_helper(static_cast<std::uint64_t>(end)) : std::nullopt;
    if (relative_end > max_i64 || relative_end < -max_i64 || !end_position)
        return fail_source(messages::seek_overflows_isize);
    position_valid_ = true;
    window_.restart_ended(static_cast<std::int64_t>(relative_end));
    // As the end was rounded up, this position lies at or past the source's end, so
    // frames_before_end gives 0.
    source_position_ = *end_position;
    output_position_ = static_cast<std::uint64_t>(end);
    return past_end(output_position_);
}

// The position counts as unknown even when the failure came before the reader was asked to move.
base::Result<void, StreamSeekError> ResampleStream::fail_source(StreamSeekError error)
{
    position_valid_ = false;
    return base::fail(std::move(error));
}

// Wraps the text as a Source error and forwards it, so the flag is cleared in one place.
base::Result<void, StreamSeekError> ResampleStream::fail_source(std::string_view message)
{
    return fail_source(StreamSeekError{StreamSeekError::Source{base::Error{std::string(message)}}});
}

} // namespace wobrix::io::stream
