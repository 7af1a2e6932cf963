#pragma once
// The workers on which query answers are awaited: a fixed set of threads made at start, taking tasks in the
// order they were queued, so that the main thread never waits for the state thread. Any thread submits;
// the owner drains it before the state thread stops, since a waiting task needs the state thread to answer.

#include "base/src/move_only_function.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace bridge::commands
{

namespace text
{
inline constexpr std::string_view worker_failed = "Could not start a blocking worker";
} // namespace text

class BlockingPool
{
public:
    using Task = base::MoveOnlyFunction<void()>;

    inline static constexpr std::size_t default_workers = 4;

    // Starts `workers` threads; a thread the system refuses stops the program.
    explicit BlockingPool(std::size_t workers = default_workers);
    BlockingPool(BlockingPool&&) noexcept;
    BlockingPool& operator=(BlockingPool&&) = delete;
    // Drains.
    ~BlockingPool();

    // Queues `task`. Once the pool is drained the task is released unrun and false returned.
    bool submit(Task task);
    // Refuses further tasks, runs every task queued before, and waits for the workers to end. Later calls do
    // nothing. Called from a worker (its task dropped the pool's owner), that worker is not waited for: it
    // finishes the queue after its task returns.
    void drain();

private:
    struct Shared;
    // Shared with the workers, so that a worker left running by a drain on its own thread outlives the pool.
    std::shared_ptr<Shared> shared_;
};

} // namespace bridge::commands
