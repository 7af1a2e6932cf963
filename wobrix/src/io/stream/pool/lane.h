#pragma once
// The audio thread's end of one stream: sends requests and stops to the worker and takes frames from the
// sample ring, first from the head block. Owned by the audio thread's owner; every method below except
// last_error_control runs on the audio thread and never waits, locks, allocates or frees.

#include "wobrix/src/core/asset_id.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/core/spsc_ring.h"
#include "wobrix/src/io/stream/pool/protocol.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace wobrix::io::stream::pool
{

struct ReadResult
{
    std::uint64_t frames = 0;
    bool underrun = false;
    bool ended = false;
    bool failed = false;

    friend bool operator==(const ReadResult&, const ReadResult&) = default;
};

class StreamLane
{
public:
    using HeadBlock = std::shared_ptr<const core::AudioBuffer>;

    StreamLane(core::RingConsumer<float> samples, core::RingProducer<StreamRequest> requests,
               std::shared_ptr<LaneShared> shared, HeadRetirer retirer);

    // Audio thread. Asks for `asset` from `start_frame` (engine rate); with a head block the worker streams
    // from the frame after it and the lane plays the block first. True when nothing was sent because the
    // request ring is full (or no cell is left to hand a head block back through); the lane is then
    // unchanged. The head block is shared, never taken over: whatever the lane lets go of goes back to the
    // worker.
    bool request(const core::AssetId& asset, std::uint64_t start_frame,
                 const HeadBlock& head = nullptr) noexcept;

    // Audio thread. Asks the worker to stop the stream; needs no room in the request ring.
    void stop() noexcept;

    // Audio thread. Frames written to the destination's start, start + 1, ... and how the lane stands.
    ReadResult read_into(core::AudioSlice destination) noexcept;

    // Audio thread. As read_into, into plain spans, one a channel: frame k of channel c goes to
    // channels[c][k], for k below the shortest span's length. A caller's own output is filled without a
    // buffer in between; spans beyond the channels the lane has are left as they are.
    ReadResult read_into_spans(std::span<const std::span<float>> channels) noexcept;

    // Audio thread. As read_into, into whole frames of `channels` interleaved channels: frame k of channel c
    // goes to frames[k * channels + c], for k below frames.size() / channels. A ring holding as many channels
    // copies its frames as they lie; channels beyond the stream's are written as silence.
    ReadResult read_into_interleaved(std::span<float> frames, std::size_t channels) noexcept;

    // Audio thread. Serves up to `frames` frames from the head block to the destination's start; returns how
    // many. The destination must hold them.
    std::size_t advance(core::AudioSlice destination, std::size_t frames) noexcept;

    bool is_active() const noexcept { return active_; }
    // The head block the lane holds (the source its stream started from), null when none.
    const HeadBlock& head_block() const noexcept { return head_; }
    std::uint32_t sequence() const noexcept { return sequence_; }
    std::uint64_t consumed() const noexcept { return consumed_; }

    // Off the audio thread (takes the lane's error lock): the error of the latest failed stream, cleared when
    // the worker opens a new request.
    std::optional<base::Error> last_error_control() const { return shared_->last_error(); }

private:
    bool head_frames_remain() const noexcept { return head_ && cursor_ < head_->frames(); }
    // `Destination` has frames(), channels() and channel(c) → std::span<float>, as core::AudioSlice does.
    template <class Destination> ReadResult read_frames(const Destination& destination) noexcept;
    template <class Destination>
    std::size_t advance_head(const Destination& destination, std::size_t frames) noexcept;
    // Copies up to `frames` whole frames of `channels` interleaved channels from the ring to the destination
    // from frame `at`; returns how many.
    template <class Destination>
    std::size_t take_from_ring(const Destination& destination, std::size_t at, std::size_t frames,
                               std::size_t channels) noexcept;
    void drop_samples(std::size_t samples) noexcept;

    core::RingConsumer<float> samples_;
    core::RingProducer<StreamRequest> requests_;
    std::shared_ptr<LaneShared> shared_;
    HeadRetirer retirer_;
    HeadBlock head_;
    std::size_t cursor_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint32_t sequence_ = 0;
    bool active_ = false;
};

} // namespace wobrix::io::stream::pool
