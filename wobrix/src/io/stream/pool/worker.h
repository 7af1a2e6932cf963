#pragma once
// The stream worker: one slot per lane, each opening the requested asset through the streaming context,
// converting it with a resample stream and keeping the lane's sample ring topped up. Only the worker thread
// touches the slots; the context is read under the pool's lock.

#include "base/src/result.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/core/spsc_ring.h"
#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/stream/pool/protocol.h"
#include "wobrix/src/io/stream/pool/resolver.h"
#include "wobrix/src/io/stream/resample_stream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace wobrix::io::stream::pool
{

// Wakes a parked thread early. park_for: the parked thread only; unpark: any thread but the audio thread.
class Parker
{
public:
    void park_for(std::chrono::nanoseconds timeout);
    void unpark();

private:
    std::mutex lock_;
    std::condition_variable woken_;
    bool token_ = false; // an unpark not yet consumed by a park
};

// What the pool shares with its worker thread.
struct PoolShared
{
    // The streaming context. The worker reads it under the shared lock; the audio thread only ever tries the
    // exclusive lock, and so that its unlock never has a waiter to wake, the worker never blocks on it
    // either.
    std::shared_mutex context_lock;
    StreamResolver context;
    std::atomic<bool> stop{false};
    Parker parker;
};

// The worker's side of lane i.
struct StreamSlot
{
    StreamSlot(core::RingProducer<float> samples, core::RingConsumer<StreamRequest> requests,
               std::shared_ptr<LaneShared> shared, HeadCollector heads);

    std::optional<ResampleStream> stream;
    core::AudioBuffer scratch{0, 0};
    std::size_t scratch_frames = 0;
    core::RingProducer<float> samples;
    core::RingConsumer<StreamRequest> requests;
    std::shared_ptr<LaneShared> shared;
    HeadCollector heads;
    std::uint64_t written = 0;
    std::uint64_t last_stop_seen = 0;
    std::size_t channels = 0;
    std::uint32_t sequence = 0;
};

class StreamWorker
{
public:
    StreamWorker(std::shared_ptr<PoolShared> pool, std::vector<StreamSlot> slots,
                 const format::DecoderBackend& decoder);

    // One pass over every slot in lane order: answers requests and stops, then fills the rings.
    void run_pass();
    // Drops every slot's stream (the worker's exit).
    void drop_slots();

    // Interleaves `frames` frames of `channels` channels of `scratch` into the ring; the caller has checked
    // the free space.
    static void fill_lane(core::RingProducer<float>& ring, const core::AudioBuffer& scratch,
                          std::size_t frames, std::size_t channels) noexcept;

    std::size_t slot_count() const noexcept { return slots_.size(); }
    PoolShared& pool() noexcept { return *pool_; }

private:
    void serve(StreamSlot& slot);
    void open(StreamSlot& slot, const StreamRequest& request);
    base::Result<void> try_open(StreamSlot& slot, const StreamRequest& request);
    void fill(StreamSlot& slot);

    std::shared_ptr<PoolShared> pool_;
    std::vector<StreamSlot> slots_;
    const format::DecoderBackend* decoder_;
};

// The worker thread's body: passes until the pool's stop flag is set, parking up to 2 ms between them.
void resample_stream_worker(StreamWorker& worker);

} // namespace wobrix::io::stream::pool
