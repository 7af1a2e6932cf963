#pragma once
// The stream pool: N lanes for the audio thread, the claim words that hand lanes out, the streaming context
// cell and the worker thread that feeds the lanes. Made and dropped by the runner's owner; the audio thread
// uses the lanes, the claim words and try_install_resolver_rt.
//
//   method                      | thread
//   ----------------------------+-----------------------------------------------
//   spawn_workers, ~StreamPool  | control (the runner's owner)
//   lanes(), claim_words()      | audio thread (and whoever hands out lanes)
//   claim_words_share           | audio thread (copies a reference), or the owner
//   try_install_resolver_rt     | audio thread
//   wake_worker                 | any thread but the audio thread

#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/stream/pool/lane.h"
#include "wobrix/src/io/stream/pool/resolver.h"
#include "wobrix/src/io/stream/pool/worker.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace wobrix::io::stream::pool
{

// Names the worker in logs; the operating system gets the first 15 bytes.
inline constexpr const char* worker_thread_name = "wobrix-stream-pool";

class StreamPool
{
public:
    // Makes the lanes and starts the worker thread (2 MiB stack). A thread that cannot be started stops the
    // program. `decoder` must outlive the pool.
    static StreamPool spawn_workers(std::size_t lane_count,
                                    const format::DecoderBackend& decoder = format::platform_decoder());
    // The same pool with its worker handed to the caller instead of a thread, for tests that drive the
    // worker's passes by hand.
    static std::pair<StreamPool, StreamWorker> make_without_thread(std::size_t lane_count,
                                                                   const format::DecoderBackend& decoder);

    StreamPool(StreamPool&&) noexcept;
    StreamPool& operator=(StreamPool&&) noexcept = delete;
    // Sets the stop flag, wakes the worker and joins it.
    ~StreamPool();

    std::span<StreamLane> lanes() noexcept { return lanes_; }
    std::span<std::atomic<std::uint64_t>> claim_words() noexcept
    {
        return {claim_words_.get(), lanes_.size()};
    }
    // A share of the claim words, for a claim that may outlive the pool: a retired voice state holding one
    // can be dropped elsewhere after the pool is gone. Copying the share only counts a reference.
    const std::shared_ptr<std::atomic<std::uint64_t>[]>& claim_words_share() const noexcept {
        return claim_words_;
    }

    // Audio thread. Swaps `resolver` into the pool if the context's lock is free at this moment; `resolver`
    // then holds the replaced context, which the caller hands on to be dropped elsewhere. False (nothing
    // changed) while the worker reads the context: try again at a later block.
    bool try_install_resolver_rt(StreamResolver& resolver) noexcept;

    // Ends the worker's park early.
    void wake_worker() { shared_->parker.unpark(); }

private:
    class WorkerThread;

    StreamPool(std::vector<StreamLane> lanes, std::shared_ptr<PoolShared> shared);

    std::vector<StreamLane> lanes_;
    std::shared_ptr<std::atomic<std::uint64_t>[]> claim_words_;
    std::shared_ptr<PoolShared> shared_;
    std::unique_ptr<WorkerThread> thread_; // last: joined before the lanes go
};

// A held claim on lane `index`: the value its claim word had when the claim was made.
struct LaneClaim
{
    std::size_t index = 0;
    std::uint64_t word = 0;
};

// Audio thread. Claims the first free lane for `claimant` (below 2^32 − 1); none when every lane is taken.
std::optional<LaneClaim> claim_lane(std::span<std::atomic<std::uint64_t>> words,
                                    std::uint32_t claimant) noexcept;
// Audio thread. Frees the lane and moves its generation on; false when the claim was no longer current.
bool release_lane(std::span<std::atomic<std::uint64_t>> words, const LaneClaim& claim) noexcept;
// Audio thread. Whether the claim still holds: only then may its holder use the lane.
bool is_claim_current(std::span<const std::atomic<std::uint64_t>> words, const LaneClaim& claim) noexcept;

} // namespace wobrix::io::stream::pool
