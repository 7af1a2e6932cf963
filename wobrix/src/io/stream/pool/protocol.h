#pragma once
// What a lane (audio thread) and its slot (stream worker) share: the request message, the status, start and
// stop words with their bit layout, sequence-number order, the lane's last error and the queue that hands
// dropped head blocks back to the worker. LaneShared is owned jointly by the lane and its slot.

#include "base/src/result.h"
#include "wobrix/src/core/asset_id.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/core/spsc_ring.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace wobrix::io::stream::pool
{

inline constexpr std::size_t sample_ring_capacity = 24'576; // samples, frames interleaved by channel
inline constexpr std::size_t request_ring_capacity = 8;
inline constexpr std::size_t scratch_frames_limit = 4'096;

// Frames the worker reads at a time for `channels` channels (at least one): as many as fit the ring, at
// most 4,096 and at least 1.
constexpr std::size_t scratch_frames_for(std::size_t channels) noexcept
{
    return std::max<std::size_t>(1, std::min(scratch_frames_limit, sample_ring_capacity / channels));
}

// The message on a lane's request ring; bytes 28..31 are reserved and neither written nor read.
struct StreamRequest
{
    core::AssetId asset;
    std::uint64_t start_frame; // at the engine rate
    std::uint32_t sequence;
    std::uint32_t reserved;
};
static_assert(sizeof(StreamRequest) == 32 && offsetof(StreamRequest, start_frame) == 16 &&
              offsetof(StreamRequest, sequence) == 24);

// True when `a` is newer than `b`: their difference, read as a signed 32-bit value, is positive, so the
// order survives the wrap from 4,294,967,295 to 0.
constexpr bool is_newer(std::uint32_t a, std::uint32_t b) noexcept
{
    return static_cast<std::int32_t>(a - b) > 0;
}

// Status word: bits 0–31 the sequence number answered, 32–39 the channel count, 40 ended, 41 failed.
inline constexpr std::uint64_t status_ended = std::uint64_t{1} << 40;
inline constexpr std::uint64_t status_failed = std::uint64_t{1} << 41;
// Stop word: bits 0–31 a sequence number, bit 32 set when it asks the worker to stop.
inline constexpr std::uint64_t stop_requested = std::uint64_t{1} << 32;

constexpr std::uint64_t make_status(std::uint32_t sequence, std::size_t channels,
                                    std::uint64_t flags = 0) noexcept
{
    return std::uint64_t{sequence} | (std::uint64_t{channels & 0xff} << 32) | flags;
}
constexpr std::uint32_t status_sequence(std::uint64_t status) noexcept
{
    return static_cast<std::uint32_t>(status);
}
constexpr std::size_t status_channels(std::uint64_t status) noexcept
{
    return static_cast<std::size_t>((status >> 32) & 0xff);
}

// Head blocks a lane lets go of. The lane moves each one into a free cell and pushes the cell's index; the
// worker empties the cell and only then frees the index, so the last reference never dies on the audio
// thread.
struct RetiredHeads
{
    static constexpr std::size_t capacity = 32;
    std::array<std::shared_ptr<const core::AudioBuffer>, capacity> cells;
};

// State shared by lane i and slot i. Each atomic word has one writer.
struct LaneShared
{
    // Samples of the sample ring before this count belong to earlier requests. Worker writes.
    std::atomic<std::uint64_t> start{0};
    std::atomic<std::uint64_t> status{0}; // worker writes
    std::atomic<std::uint64_t> stop{0};   // audio thread writes
    RetiredHeads retired;

    // Worker: sets or clears the last error. Never the audio thread.
    void set_last_error(std::optional<base::Error> error);
    std::optional<base::Error> last_error() const;

private:
    mutable std::mutex error_lock_;
    std::optional<base::Error> last_error_;
};

// The audio thread's end of the hand-back queue.
class HeadRetirer
{
public:
    HeadRetirer() = default;
    HeadRetirer(std::shared_ptr<LaneShared> shared, core::RingProducer<std::uint8_t> ring)
        : shared_(std::move(shared)), ring_(std::move(ring))
    {
    }

    // Audio thread. Cells free for blocks to come.
    std::size_t free_cells_rt() noexcept { return ring_.free_slots(); }
    // Audio thread. Moves `head` (if any) into a free cell; the caller has seen a free cell.
    void retire_rt(std::shared_ptr<const core::AudioBuffer>& head) noexcept;

private:
    std::shared_ptr<LaneShared> shared_;
    core::RingProducer<std::uint8_t> ring_;
    std::uint64_t retired_ = 0;
};

// The worker's end: drops every block handed back.
class HeadCollector
{
public:
    HeadCollector() = default;
    HeadCollector(std::shared_ptr<LaneShared> shared, core::RingConsumer<std::uint8_t> ring)
        : shared_(std::move(shared)), ring_(std::move(ring))
    {
    }

    // Worker. Frees the blocks retired so far.
    void collect();

private:
    std::shared_ptr<LaneShared> shared_;
    core::RingConsumer<std::uint8_t> ring_;
};

// "... ({}) ..." with the count in place of the braces.
std::string format_count(const char* format, std::size_t count);

} // namespace wobrix::io::stream::pool
