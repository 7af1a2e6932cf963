// The audio side of a stream lane: requests, stops and reads. Audio thread only; nothing here waits, locks,
// allocates or frees.

#include "wobrix/src/io/stream/pool/lane.h"

#include "base/src/stop.h"
#include "wobrix/src/io/stream/pool/messages.h"

#include <algorithm>
#include <limits>

namespace wobrix::io::stream::pool
{

StreamLane::StreamLane(core::RingConsumer<float> samples, core::RingProducer<StreamRequest> requests,
                       std::shared_ptr<LaneShared> shared, HeadRetirer retirer)
    : samples_(std::move(samples)), requests_(std::move(requests)), shared_(std::move(shared)),
      retirer_(std::move(retirer))
{
}

bool StreamLane::request(const core::AssetId& asset, std::uint64_t start_frame,
                         const HeadBlock& head) noexcept
{
    if (head)
    {
        const std::uint64_t head_frames = head->frames();
        if (__builtin_add_overflow(start_frame, head_frames, &start_frame))
            start_frame = std::numeric_limits<std::uint64_t>::max();
    }
    // A held block always has a cell kept for it; a new one must find its own for when it is let go.
    const std::size_t cells_needed = (head_ ? 1 : 0) + (head ? 1 : 0);
    core::RingChunk<StreamRequest> chunk;
    if (retirer_.free_cells_rt() < cells_needed || !requests_.write_chunk(1, chunk))
        return true;

    const std::uint32_t sequence = sequence_ + 1; // wraps, as the worker's order expects
    // Field by field: the reserved bytes are neither written nor read.
    chunk[0].asset = asset;
    chunk[0].start_frame = start_frame;
    chunk[0].sequence = sequence;
    requests_.commit_write(1); // release: pairs with the worker's acquire when it drains the ring

    sequence_ = sequence;
    retirer_.retire_rt(head_);
    head_ = head; // a reference count increment, no allocation
    cursor_ = 0;
    active_ = true;
    return false;
}

void StreamLane::stop() noexcept
{
    ++sequence_;
    // Release: pairs with the worker's acquire load of the stop word; the word is all it carries.
    shared_->stop.store(stop_requested | sequence_, std::memory_order_release);
    active_ = false;
    retirer_.retire_rt(head_);
    cursor_ = 0;
}

namespace
{

// Plain spans seen as a read's destination, cut to the shortest.
struct SpanDestination
{
    std::span<const std::span<float>> spans;
    std::size_t length;

    explicit SpanDestination(std::span<const std::span<float>> channels) noexcept
        : spans(channels), length(channels.empty() ? 0 : channels[0].size())
    {
        for (const std::span<float>& channel : channels)
            length = std::min(length, channel.size());
    }

    std::size_t frames() const noexcept { return length; }
    std::size_t channels() const noexcept { return spans.size(); }
    std::span<float> channel(std::size_t c) const noexcept { return spans[c].first(length); }
};

// Whole frames of interleaved channels seen as a read's destination.
struct InterleavedDestination
{
    std::span<float> values;
    std::size_t count;

    std::size_t frames() const noexcept { return count == 0 ? 0 : values.size() / count; }
    std::size_t channels() const noexcept { return count; }
};

// Where frame `at` of channel `c` of a destination lies, with room for `frames` frames; frame_step gives the
// step to the next frame.
template <class Destination>
float* frame_of(const Destination& destination, std::size_t c, std::size_t at, std::size_t frames) noexcept
{
    return destination.channel(c).subspan(at, frames).data();
}

float* frame_of(const InterleavedDestination& destination, std::size_t c, std::size_t at,
                std::size_t frames) noexcept
{
    return destination.values.subspan(at * destination.count, frames * destination.count).data() + c;
}

template <class Destination> constexpr std::size_t frame_step(const Destination&) noexcept
{
    return 1;
}

std::size_t frame_step(const InterleavedDestination& destination) noexcept
{
    return destination.count;
}

// Channels from `first` on over `frames` frames from `at`, which the stream lacks: a channel's own buffer is
// left as it is, interleaved frames get silence there.
template <class Destination>
void fill_lacking(const Destination&, std::size_t, std::size_t, std::size_t) noexcept
{
}

void fill_lacking(const InterleavedDestination& destination, std::size_t first, std::size_t at,
                  std::size_t frames) noexcept
{
    for (std::size_t c = first; c < destination.count; ++c)
    {
        float* out = frame_of(destination, c, at, frames);
        for (std::size_t f = 0; f < frames; ++f)
            out[f * destination.count] = 0.0f;
    }
}

// `frames` values from `from` to every `step`th value from `to`.
void copy_stepped(const float* from, std::size_t frames, float* to, std::size_t step) noexcept
{
    if (step == 1)
    {
        std::copy_n(from, frames, to);
        return;
    }
    for (std::size_t f = 0; f < frames; ++f)
        to[f * step] = from[f];
}

} // namespace

std::size_t StreamLane::advance(core::AudioSlice destination, std::size_t frames) noexcept
{
    return advance_head(destination, frames);
}

template <class Destination>
std::size_t StreamLane::advance_head(const Destination& destination, std::size_t frames) noexcept
{
    if (!head_)
        return 0;
    const std::size_t k = std::min(head_->frames() - cursor_, frames);
    base::check(k <= destination.frames(), messages::advance_past_destination);
    const std::size_t channels = std::min(head_->channels(), destination.channels());
    for (std::size_t ch = 0; ch < channels; ++ch)
        copy_stepped(head_->channel(ch).data() + cursor_, k, frame_of(destination, ch, 0, k),
                     frame_step(destination));
    fill_lacking(destination, channels, 0, k);
    cursor_ += k;
    return k;
}

template <class Destination>
std::size_t StreamLane::take_from_ring(const Destination& destination, std::size_t at, std::size_t frames,
                                       std::size_t channels) noexcept
{
    const std::size_t e = std::min(samples_.available() / channels, frames);
    if (e == 0)
        return 0;
    core::RingChunk<const float> chunk;
    base::check(samples_.read_chunk(e * channels, chunk), "ring read past the written values");
    // Ring channels the destination lacks are skipped.
    const std::size_t shown = std::min(channels, destination.channels());
    // The chunk's two runs are read one after the other, not by a per-sample test of which run holds it; a
    // frame may straddle them.
    const std::size_t split = chunk.first.size();
    const std::size_t step = frame_step(destination);
    if (step == channels && shown == channels)
    {
        // The destination's frames lie as the ring's do: the two runs copied whole.
        float* out = frame_of(destination, 0, at, e);
        std::copy_n(chunk.first.data(), split, out);
        std::copy_n(chunk.second.data(), e * channels - split, out + split);
    }
    else
        for (std::size_t ch = 0; ch < shown; ++ch)
        {
            float* out = frame_of(destination, ch, at, e);
            const std::size_t in_first = split > ch ? std::min(e, (split - ch + channels - 1) / channels) : 0;
            for (std::size_t f = 0; f < in_first; ++f)
                out[f * step] = chunk.first[f * channels + ch];
            for (std::size_t f = in_first; f < e; ++f)
                out[f * step] = chunk.second[f * channels + ch - split];
        }
    fill_lacking(destination, shown, at, e);
    samples_.commit_read(e * channels); // release: pairs with the worker's acquire in free_slots
    consumed_ += e * channels;
    return e;
}

void StreamLane::drop_samples(std::size_t samples) noexcept
{
    consumed_ += samples_.drop(samples);
}

ReadResult StreamLane::read_into(core::AudioSlice destination) noexcept
{
    return read_frames(destination);
}

ReadResult StreamLane::read_into_spans(std::span<const std::span<float>> channels) noexcept
{
    return read_frames(SpanDestination(channels));
}

ReadResult StreamLane::read_into_interleaved(std::span<float> frames, std::size_t channels) noexcept
{
    return read_frames(InterleavedDestination{frames, channels});
}

template <class Destination> ReadResult StreamLane::read_frames(const Destination& destination) noexcept
{
    if (!active_)
        return {};
    const std::size_t n = destination.frames();
    // Acquire: pairs with the worker's release store of status, which follows its store of start.
    const std::uint64_t status = shared_->status.load(std::memory_order_acquire);
    ReadResult result;

    if (status_sequence(status) != sequence_)
    {
        // The worker has not answered the latest request yet: only the head block can play.
        result.frames = advance_head(destination, n);
        if (samples_.is_abandoned())
        {
            drop_samples(samples_.available());
            result.ended = !head_frames_remain();
        }
        result.underrun = result.frames < n && !result.ended;
        return result;
    }

    // Relaxed is enough: the acquire load of status above orders it after the matching start store.
    const std::uint64_t start = shared_->start.load(std::memory_order_relaxed);
    if (consumed_ < start)
        drop_samples(
            static_cast<std::size_t>(std::min<std::uint64_t>(start - consumed_, samples_.available())));

    std::size_t m = advance_head(destination, n);
    const std::size_t c = status_channels(status);
    if (c > 0 && m < n)
        m += take_from_ring(destination, m, n - m, c);
    result.frames = m;

    const bool drained = c == 0 || samples_.available() < c;
    if (head_frames_remain())
        result.underrun = m < n;
    else if (status & status_failed)
    {
        result.failed = drained;
        result.underrun = m < n && !result.failed;
    }
    else if (drained && ((status & status_ended) || samples_.is_abandoned()))
        result.ended = true;
    else
        result.underrun = m < n;
    return result;
}

} // namespace wobrix::io::stream::pool
