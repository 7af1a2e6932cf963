#include "bridge/src/commands/blocking_pool.h"

#include "base/src/stop.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace bridge::commands
{

struct BlockingPool::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> queue; // guarded by mutex
    bool draining = false;  // guarded by mutex
    // Touched only by the owner's thread.
    std::vector<std::thread> workers;

    void work()
    {
        for (;;)
        {
            Task task;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !queue.empty() || draining; });
                if (queue.empty())
                    return;
                task = std::move(queue.front());
                queue.pop_front();
            }
            task();
        }
    }
};

BlockingPool::BlockingPool(std::size_t workers) : shared_(std::make_unique<Shared>())
{
    shared_->workers.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
    {
        try
        {
            shared_->workers.emplace_back([shared = shared_.get()] { shared->work(); });
        }
        catch (const std::system_error&)
        {
            base::fatal_stop(text::worker_failed);
        }
    }
}

BlockingPool::BlockingPool(BlockingPool&&) noexcept = default;

BlockingPool::~BlockingPool()
{
    drain();
}

bool BlockingPool::submit(Task task)
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->draining)
            return false;
        shared_->queue.push_back(std::move(task));
    }
    shared_->changed.notify_one();
    return true;
}

void BlockingPool::drain()
{
    if (shared_ == nullptr)
        return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->draining = true;
    }
    shared_->changed.notify_all();
    for (std::thread& worker : shared_->workers)
        if (worker.joinable())
            worker.join();
}

} // namespace bridge::commands
