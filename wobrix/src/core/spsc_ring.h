#pragma once
// Lock-free single-producer single-consumer ring of fixed capacity. One thread owns the Producer end, one the
// Consumer end; neither ever waits. The shared storage lives until both ends are gone, and whoever drops the
// last end destroys the values still in it. Items are trivially copyable, or move-only values that own
// memory: those are moved in and out, and a slot the consumer is done with is left empty on the consumer's
// thread, so that nothing a value owns ever dies on the producer's.

#include "base/src/stop.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace wobrix::core
{

// A chunk of the ring in at most two contiguous parts (the second one begins at the storage's start).
template <class T> struct RingChunk
{
    std::span<T> first;
    std::span<T> second;

    std::size_t size() const noexcept { return first.size() + second.size(); }
    T& operator[](std::size_t i) const noexcept
    {
        return i < first.size() ? first[i] : second[i - first.size()];
    }
};

// What a ring may carry: a trivially copyable value, or a value whose default (empty) state is made and moved
// without throwing.
template <class T>
concept RingItem = std::disjunction_v<
    std::is_trivially_copyable<T>,
    std::conjunction<std::is_nothrow_default_constructible<T>, std::is_nothrow_move_constructible<T>,
                     std::is_nothrow_move_assignable<T>>>;

namespace detail
{

// Replaces `target` by `value` through destruction and move construction: for a variant whose alternatives
// change, assignment can build a temporary first, and these values are moved in the audio thread's loops.
template <class T> void replace(T& target, T&& value) noexcept
{
    std::destroy_at(&target);
    std::construct_at(&target, std::move(value));
}

template <RingItem T> struct RingShared
{
    explicit RingShared(std::size_t n) : capacity(n), slots(std::make_unique<T[]>(n)) {}

    const std::size_t capacity;
    std::unique_ptr<T[]> slots;
    // Monotonic counts of values written and read; slot = count % capacity. 64-bit, so they never wrap.
    alignas(64) std::atomic<std::uint64_t> written{0};
    alignas(64) std::atomic<std::uint64_t> read{0};
    std::atomic<bool> producer_alive{true};
    std::atomic<bool> consumer_alive{true};

    RingChunk<T> chunk(std::uint64_t at, std::size_t n) const noexcept
    {
        std::size_t start = static_cast<std::size_t>(at % capacity);
        std::size_t head = std::min(n, capacity - start);
        return {std::span<T>(slots.get() + start, head), std::span<T>(slots.get(), n - head)};
    }

    // Consumer. Leaves n slots from `at` empty, so that the producer's next write into them frees nothing.
    void empty_slots(std::uint64_t at, std::size_t n) const noexcept
    {
        if constexpr (!std::is_trivially_copyable_v<T>)
        {
            RingChunk<T> done = chunk(at, n);
            for (std::size_t i = 0; i < n; ++i)
            {
                // In place: no temporary to make and move from.
                std::destroy_at(&done[i]);
                std::construct_at(&done[i]);
            }
        }
    }
};

} // namespace detail

template <RingItem T> class RingProducer
{
public:
    RingProducer() = default;
    explicit RingProducer(std::shared_ptr<detail::RingShared<T>> shared) : shared_(std::move(shared)) {}
    RingProducer(RingProducer&& other) noexcept
        : shared_(std::move(other.shared_)), written_(other.written_), read_cache_(other.read_cache_)
    {
    }
    RingProducer& operator=(RingProducer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            shared_ = std::move(other.shared_);
            written_ = other.written_;
            read_cache_ = other.read_cache_;
        }
        return *this;
    }
    ~RingProducer() { release(); }

    bool is_valid() const noexcept { return shared_ != nullptr; }
    std::size_t capacity() const noexcept { return shared_->capacity; }

    // Free slots, refreshing the cached read count. Pairs with the consumer's release store in commit_read.
    std::size_t free_slots() noexcept
    {
        read_cache_ = shared_->read.load(std::memory_order_acquire);
        return shared_->capacity - static_cast<std::size_t>(written_ - read_cache_);
    }

    // A chunk of n slots to fill, or nothing when fewer than n are free. Nothing is visible until
    // commit_write.
    bool write_chunk(std::size_t n, RingChunk<T>& out) noexcept
    {
        if (shared_->capacity - static_cast<std::size_t>(written_ - read_cache_) < n && free_slots() < n)
            return false;
        out = shared_->chunk(written_, n);
        return true;
    }

    // Publishes n slots taken by write_chunk. Pairs with the consumer's acquire load in available().
    void commit_write(std::size_t n) noexcept
    {
        written_ += n;
        shared_->written.store(written_, std::memory_order_release);
    }

    // One value, or false when the ring is full.
    bool push(const T& value) noexcept requires std::is_trivially_copyable_v<T>
    {
        RingChunk<T> chunk;
        if (!write_chunk(1, chunk))
            return false;
        chunk[0] = value;
        commit_write(1);
        return true;
    }

    // Moves one value in, or returns false and leaves `value` untouched when the ring is full. The slot is
    // empty (the consumer left it so), so the assignment frees nothing here.
    bool push(T&& value) noexcept
    {
        RingChunk<T> chunk;
        if (!write_chunk(1, chunk))
            return false;
        if constexpr (std::is_trivially_copyable_v<T>)
            chunk[0] = value;
        else
            detail::replace(chunk[0], std::move(value));
        commit_write(1);
        return true;
    }

    // True once the consumer end is gone. Pairs with the consumer's release store on destruction.
    bool is_abandoned() const noexcept { return !shared_->consumer_alive.load(std::memory_order_acquire); }

private:
    void release() noexcept
    {
        if (shared_)
            shared_->producer_alive.store(false, std::memory_order_release);
        shared_.reset();
    }

    std::shared_ptr<detail::RingShared<T>> shared_;
    std::uint64_t written_ = 0;
    std::uint64_t read_cache_ = 0;
};

template <RingItem T> class RingConsumer
{
public:
    RingConsumer() = default;
    explicit RingConsumer(std::shared_ptr<detail::RingShared<T>> shared) : shared_(std::move(shared)) {}
    RingConsumer(RingConsumer&& other) noexcept
        : shared_(std::move(other.shared_)), read_(other.read_), written_cache_(other.written_cache_)
    {
    }
    RingConsumer& operator=(RingConsumer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            shared_ = std::move(other.shared_);
            read_ = other.read_;
            written_cache_ = other.written_cache_;
        }
        return *this;
    }
    ~RingConsumer() { release(); }

    bool is_valid() const noexcept { return shared_ != nullptr; }
    std::size_t capacity() const noexcept { return shared_->capacity; }

    // Values ready to read, refreshing the cached write count. Pairs with the producer's commit_write.
    std::size_t available() noexcept
    {
        written_cache_ = shared_->written.load(std::memory_order_acquire);
        return static_cast<std::size_t>(written_cache_ - read_);
    }

    // A chunk of the next n values, or nothing when fewer are ready. They stay in the ring until commit_read.
    bool read_chunk(std::size_t n, RingChunk<const T>& out) noexcept
    {
        if (static_cast<std::size_t>(written_cache_ - read_) < n && available() < n)
            return false;
        RingChunk<T> chunk = shared_->chunk(read_, n);
        out = {chunk.first, chunk.second};
        return true;
    }

    // Frees n slots for the producer, emptying them first when the values own memory. Pairs with the
    // producer's acquire load in free_slots().
    void commit_read(std::size_t n) noexcept
    {
        base::check(n <= static_cast<std::size_t>(written_cache_ - read_),
                    "ring read past the written values");
        shared_->empty_slots(read_, n);
        read_ += n;
        shared_->read.store(read_, std::memory_order_release);
    }

    // Drops up to n values; returns how many were dropped.
    std::size_t drop(std::size_t n) noexcept
    {
        std::size_t k = std::min(n, available());
        commit_read(k);
        return k;
    }

    // The next value, moved out, or false when the ring is empty.
    bool pop(T& out) noexcept
    {
        RingChunk<const T> chunk;
        if (!read_chunk(1, chunk))
            return false;
        if constexpr (std::is_trivially_copyable_v<T>)
            out = chunk[0];
        else
            detail::replace(out, std::move(shared_->chunk(read_, 1)[0]));
        commit_read(1);
        return true;
    }

    // True once the producer end is gone. Pairs with the producer's release store on destruction.
    bool is_abandoned() const noexcept { return !shared_->producer_alive.load(std::memory_order_acquire); }

private:
    void release() noexcept
    {
        if (shared_)
            shared_->consumer_alive.store(false, std::memory_order_release);
        shared_.reset();
    }

    std::shared_ptr<detail::RingShared<T>> shared_;
    std::uint64_t read_ = 0;
    std::uint64_t written_cache_ = 0;
};

// Makes a ring of `capacity` value-initialised slots (capacity > 0). Control thread: it allocates.
template <RingItem T> std::pair<RingProducer<T>, RingConsumer<T>> make_spsc_ring(std::size_t capacity)
{
    base::check(capacity > 0, "a ring needs a capacity of at least one");
    auto shared = std::make_shared<detail::RingShared<T>>(capacity);
    return {RingProducer<T>(shared), RingConsumer<T>(shared)};
}

} // namespace wobrix::core
