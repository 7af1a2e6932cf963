// Making the pool's rings, lanes and slots, running its worker thread, the context swap and the claim words.
// Construction and shut-down run on the runner's owner; the claim functions and the swap on the audio thread.

#include "wobrix/src/io/stream/pool/rt.h"

#include "base/src/log.h"
#include "base/src/stop.h"
#include "wobrix/src/io/stream/pool/messages.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <pthread.h>

namespace wobrix::io::stream::pool
{
namespace
{

constexpr std::string_view log_target = "wobrix::io::stream::pool";
constexpr std::size_t worker_stack_bytes = std::size_t{2} << 20;
constexpr std::uint64_t low_half = 0xffff'ffff;

// Linux keeps 15 bytes of a thread name. Named by its creator, so the name is there once spawning returns.
void name_thread(pthread_t thread)
{
    char name[16] = {};
    std::memcpy(name, worker_thread_name, std::min(std::strlen(worker_thread_name), sizeof name - 1));
    pthread_setname_np(thread, name);
}

} // namespace

class StreamPool::WorkerThread
{
public:
    explicit WorkerThread(std::unique_ptr<StreamWorker> worker) : worker_(std::move(worker))
    {
        pthread_attr_t attributes;
        bool started = pthread_attr_init(&attributes) == 0;
        started = started && pthread_attr_setstacksize(&attributes, worker_stack_bytes) == 0 &&
                  pthread_create(&thread_, &attributes, &WorkerThread::run, worker_.get()) == 0;
        pthread_attr_destroy(&attributes);
        if (!started)
            base::fatal_stop(messages::spawn_failed);
        name_thread(thread_);
    }
    ~WorkerThread()
    {
        PoolShared& shared = worker_->pool();
        shared.stop.store(true, std::memory_order_release); // pairs with the worker loop's acquire load
        shared.parker.unpark();
        pthread_join(thread_, nullptr);
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    static void* run(void* argument)
    {
        auto& worker = *static_cast<StreamWorker*>(argument);
        base::log::debug(log_target, "stream pool worker started",
                         {{"thread", worker_thread_name}, {"lanes", worker.slot_count()}});
        resample_stream_worker(worker);
        base::log::debug(log_target, "stream pool worker stopped", {{"thread", worker_thread_name}});
        return nullptr;
    }

    std::unique_ptr<StreamWorker> worker_;
    pthread_t thread_{};
};

StreamPool::StreamPool(std::vector<StreamLane> lanes, std::shared_ptr<PoolShared> shared)
    : lanes_(std::move(lanes)), claim_words_(new std::atomic<std::uint64_t>[lanes_.size()]()),
      shared_(std::move(shared))
{
}

StreamPool::StreamPool(StreamPool&&) noexcept = default;
StreamPool::~StreamPool() = default;

std::pair<StreamPool, StreamWorker> StreamPool::make_without_thread(std::size_t lane_count,
                                                                    const format::DecoderBackend& decoder)
{
    auto shared = std::make_shared<PoolShared>();
    std::vector<StreamLane> lanes;
    std::vector<StreamSlot> slots;
    lanes.reserve(lane_count);
    slots.reserve(lane_count);
    for (std::size_t i = 0; i < lane_count; ++i)
    {
        auto lane_shared = std::make_shared<LaneShared>();
        auto [sample_producer, sample_consumer] = core::make_spsc_ring<float>(sample_ring_capacity);
        auto [request_producer, request_consumer] =
            core::make_spsc_ring<StreamRequest>(request_ring_capacity);
        auto [head_producer, head_consumer] = core::make_spsc_ring<std::uint8_t>(RetiredHeads::capacity);
        lanes.emplace_back(std::move(sample_consumer), std::move(request_producer), lane_shared,
                           HeadRetirer(lane_shared, std::move(head_producer)));
        slots.emplace_back(std::move(sample_producer), std::move(request_consumer), lane_shared,
                           HeadCollector(lane_shared, std::move(head_consumer)));
    }
    StreamPool pool(std::move(lanes), shared);
    return {std::move(pool), StreamWorker(std::move(shared), std::move(slots), decoder)};
}

StreamPool StreamPool::spawn_workers(std::size_t lane_count, const format::DecoderBackend& decoder)
{
    auto [pool, worker] = make_without_thread(lane_count, decoder);
    pool.thread_ = std::make_unique<WorkerThread>(std::make_unique<StreamWorker>(std::move(worker)));
    return std::move(pool);
}

bool StreamPool::try_install_resolver_rt(StreamResolver& resolver) noexcept
{
    std::unique_lock lock(shared_->context_lock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    // Swapping shared pointers and a rate: no reference dies here, so nothing is freed on this thread.
    std::swap(shared_->context, resolver);
    return true;
}

std::optional<LaneClaim> claim_lane(std::span<std::atomic<std::uint64_t>> words,
                                    std::uint32_t claimant) noexcept
{
    base::check(claimant < low_half, messages::claimant_too_large);
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        // Acquire: pairs with the release half of the compare-and-swap that last freed the lane.
        std::uint64_t word = words[i].load(std::memory_order_acquire);
        while ((word & low_half) == 0)
        {
            const std::uint64_t claimed = word | (std::uint64_t{claimant} + 1);
            // Acq_rel: pairs with every other claimant's and releaser's compare-and-swap on this word.
            if (words[i].compare_exchange_weak(word, claimed, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
                return LaneClaim{i, claimed};
        }
    }
    return std::nullopt;
}

bool release_lane(std::span<std::atomic<std::uint64_t>> words, const LaneClaim& claim) noexcept
{
    std::uint64_t expected = claim.word;
    const std::uint64_t freed = (claim.word & ~low_half) + (low_half + 1); // generation + 1, low half 0
    // Acq_rel: pairs with the compare-and-swap of the next claimant of this lane.
    return words[claim.index].compare_exchange_strong(expected, freed, std::memory_order_acq_rel,
                                                      std::memory_order_relaxed);
}

bool is_claim_current(std::span<const std::atomic<std::uint64_t>> words, const LaneClaim& claim) noexcept
{
    // Acquire: pairs with the compare-and-swap in release_lane or claim_lane.
    return claim.index < words.size() && words[claim.index].load(std::memory_order_acquire) == claim.word;
}

} // namespace wobrix::io::stream::pool
