#pragma once
// A host's audio thread: real-time priority where the system allows it, a short name for the operating
// system. Control thread: start and join; the body runs on the new thread.

#include "parvo/src/host/host.h"

#include <functional>
#include <memory>
#include <string_view>

namespace parvo::host
{

class AudioThread
{
public:
    // Linux keeps 15 bytes of a thread's name.
    static constexpr std::size_t max_name_bytes = 15;

    AudioThread() noexcept;
    AudioThread(AudioThread&& other) noexcept;
    AudioThread& operator=(AudioThread&& other) noexcept;
    ~AudioThread();

    // Runs `body` on a new thread at SCHED_FIFO, set through the thread's attributes; where that is not
    // permitted, at normal priority with one warning. `name` is cut to 15 bytes for the operating system.
    static HostResult<AudioThread> start(std::string_view name, std::function<void()> body);

    bool is_running() const noexcept { return handle_ != nullptr; }
    bool is_realtime() const noexcept { return realtime_; }
    // Waits until the body has returned. No-op when nothing runs.
    void join() noexcept;

    struct Handle;

private:
    std::unique_ptr<Handle> handle_;
    bool realtime_ = false;
};

} // namespace parvo::host
