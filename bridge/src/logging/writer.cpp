// The writer queue: a vector of lines under a mutex held only to push one line or to swap the batch out, so a
// logging thread waits at most for another push, never for a write. The writer thread shares the state
// (shared_ptr), so a writer left behind by a bounded stop still owns what it uses, the file among it.

#include "bridge/src/logging/writer.h"

#include "base/src/stop.h"
#include "bridge/src/logging/messages.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bridge::logging
{
namespace
{

// Set on the writer thread, whose own flush (from a stop raised there) must not wait for itself.
thread_local bool on_writer_thread = false;

constexpr std::size_t write_chunk = 64 * 1024;

void append_to_file(int fd, std::string_view text)
{
    while (!text.empty())
    {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // a full disk or a vanished file loses these lines; the next batch tries again
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

struct LogWriter::Shared
{
    int fd;
    std::FILE* standard_output;
    std::function<void()> before_batch;

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::string> pending; // guarded by mutex
    // Relaxed where only counted; the writer reads stopping under the mutex or after a wake-up.
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> queued{0};
    // Release on the writer after a batch is written; pairs with the acquire load in flush().
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> dropped{0};
    std::promise<void> finished;

    ~Shared() { ::close(fd); }

    void run()
    {
        on_writer_thread = true;
        pthread_setname_np(pthread_self(), "log writer");
        std::vector<std::string> batch;
        std::string chunk;
        chunk.reserve(write_chunk);
        while (true)
        {
            if (before_batch)
                before_batch();
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return !pending.empty() || stopping.load(std::memory_order_relaxed); });
                if (pending.empty())
                    break; // stopping, and everything queued is written
                batch.swap(pending);
            }
            for (const std::string& line : batch)
            {
                chunk.append(line);
                if (chunk.size() >= write_chunk)
                {
                    append_to_file(fd, chunk);
                    chunk.clear();
                }
            }
            append_to_file(fd, chunk);
            chunk.clear();
            if (standard_output)
                std::fflush(standard_output);
            written.fetch_add(batch.size(), std::memory_order_release);
            batch.clear(); // keeps its capacity for the next swap, so pushes rarely reallocate
        }
        finished.set_value();
    }
};

LogWriter::LogWriter(int fd, std::FILE* standard_output, std::function<void()> before_batch)
    : shared_(std::make_shared<Shared>())
{
    shared_->fd = fd;
    shared_->standard_output = standard_output;
    shared_->before_batch = std::move(before_batch);
    try
    {
        thread_ = std::thread([shared = shared_] { shared->run(); });
    }
    catch (const std::system_error&)
    {
        base::fatal_stop(messages::writer_not_started);
    }
}

LogWriter::~LogWriter()
{
    stop();
}

bool LogWriter::push(std::string line)
{
    bool was_empty;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->pending.size() >= capacity || shared_->stopping.load(std::memory_order_relaxed))
        {
            shared_->dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        was_empty = shared_->pending.empty();
        shared_->pending.push_back(std::move(line));
        shared_->queued.fetch_add(1, std::memory_order_relaxed);
    }
    // A queue that was not empty has had its wake-up already: the writer empties it under the lock before it
    // waits again.
    if (was_empty)
        shared_->wake.notify_one();
    return true;
}

void LogWriter::flush(std::chrono::milliseconds limit) noexcept
{
    if (on_writer_thread)
        return;
    std::uint64_t target = shared_->queued.load(std::memory_order_relaxed);
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls instead of waiting on the queue's mutex, which the calling thread may hold if it stops.
    while (shared_->written.load(std::memory_order_acquire) < target &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LogWriter::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    std::future<void> finished = shared_->finished.get_future();
    shared_->stopping.store(true, std::memory_order_relaxed);
    // Taking the mutex orders the request before the writer's next look at the queue, so the wake-up below
    // cannot slip between its check and its wait. A mutex held past 100 ms means a stuck pusher: wake anyway.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    bool locked = false;
    while (!(locked = shared_->mutex.try_lock()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (locked)
        shared_->mutex.unlock();
    shared_->wake.notify_one();
    if (finished.wait_for(std::chrono::seconds(1)) == std::future_status::ready)
        thread_.join(); // it only returns from run()
    else
        thread_.detach();
}

std::uint64_t LogWriter::dropped_lines() const noexcept
{
    return shared_->dropped.load(std::memory_order_relaxed);
}

} // namespace bridge::logging
