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
    // Touched only by the thread that drains: the owner's, or a worker's whose task dropped the owner.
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

BlockingPool::BlockingPool(std::size_t workers) : shared_(std::make_shared<Shared>())
{
    shared_->workers.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
    {
        try
        {
            shared_->workers.emplace_back([shared = shared_] { shared->work(); });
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
    // A thread cannot join itself: the calling worker is let go and ends once the queue is empty.
    const auto caller = std::this_thread::get_id();
    for (std::thread& worker : shared_->workers)
        if (worker.get_id() == caller)
            worker.detach();
        else if (worker.joinable())
            worker.join();
}

} // namespace bridge::commands
