#pragma once
// The log file's writer: a thread that takes lines from a bounded queue and appends them to the file.
// Any thread pushes and never waits for the disk (a full queue drops the line); the owner flushes and stops.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace bridge::logging
{

class LogWriter
{
public:
    // Lines the queue holds at most; a line that finds it full is dropped.
    static constexpr std::size_t capacity = 128'000;

    // Takes ownership of `fd`, open for appending, and starts the writer thread (a thread that cannot be
    // started stops the program). After each batch the writer also writes out `standard_output`'s buffer
    // (when given), so that lines there wait no longer than the file's. `before_batch`, for tests, runs on
    // the writer before it takes each batch.
    LogWriter(int fd, std::FILE* standard_output, std::function<void()> before_batch = {});
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;
    // Stops as stop() does.
    ~LogWriter();

    // Any thread. Queues one whole line (ending in a newline); false when it was dropped.
    bool push(std::string line);

    // Any thread. Waits until the lines queued before the call are written, at most `limit`. Waits on no
    // lock, so a stop on a thread that holds one can still flush; the writer thread itself does not wait.
    void flush(std::chrono::milliseconds limit) noexcept;

    // Owner. Asks the writer to write what is queued and end: the request waits at most 100 ms to be queued,
    // then the writer at most 1 s; a writer still busy then is left to finish on its own, and lines it has
    // not written by the process's end are lost. Later pushes are dropped.
    void stop();

    std::uint64_t dropped_lines() const noexcept;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool stopped_ = false;
};

} // namespace bridge::logging
