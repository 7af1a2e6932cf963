// Creating the audio thread with pthreads: the scheduling policy must be set in the attributes before the
// thread exists, which std::thread cannot do.

#include "parvo/src/host/audio_thread.h"

#include "base/src/log.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace parvo::host
{

namespace
{

// High enough to run ahead of ordinary work, below the kernel's interrupt threads (50) so that the device's
// own interrupts are served first.
constexpr int fifo_priority = 40;

} // namespace

struct AudioThread::Handle
{
    pthread_t thread{};
    std::function<void()> body;
    std::string name; // at most 15 bytes
};

namespace
{

// The thread names itself before its body runs, so the body always sees its name.
void* run_body(void* arg)
{
    auto* handle = static_cast<AudioThread::Handle*>(arg);
    pthread_setname_np(pthread_self(), handle->name.c_str());
    handle->body();
    return nullptr;
}

int create(pthread_t& thread, AudioThread::Handle* body, bool realtime)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (realtime)
    {
        sched_param param{};
        param.sched_priority =
            std::clamp(fifo_priority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
        pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attributes, SCHED_FIFO);
        pthread_attr_setschedparam(&attributes, &param);
    }
    int result = pthread_create(&thread, &attributes, run_body, body);
    pthread_attr_destroy(&attributes);
    return result;
}

} // namespace

AudioThread::AudioThread() noexcept = default;

AudioThread::~AudioThread()
{
    join();
}

AudioThread::AudioThread(AudioThread&& other) noexcept
    : handle_(std::move(other.handle_)), realtime_(other.realtime_)
{
}

AudioThread& AudioThread::operator=(AudioThread&& other) noexcept
{
    if (this != &other)
    {
        join();
        handle_ = std::move(other.handle_);
        realtime_ = other.realtime_;
    }
    return *this;
}

HostResult<AudioThread> AudioThread::start(std::string_view name, std::function<void()> body)
{
    AudioThread thread;
    thread.handle_ = std::make_unique<Handle>();
    thread.handle_->body = std::move(body);
    thread.handle_->name = std::string(name.substr(0, max_name_bytes));

    int result = create(thread.handle_->thread, thread.handle_.get(), true);
    thread.realtime_ = result == 0;
    if (result == EPERM)
    {
        base::log::warn("parvo::host",
                        "the audio thread runs at normal priority: real-time scheduling is not permitted",
                        {{"thread", name}});
        result = create(thread.handle_->thread, thread.handle_.get(), false);
    }
    if (result != 0)
    {
        thread.handle_.reset();
        return base::fail(
            PlatformError(PlatformErrorKind::other,
                          std::string("could not create the audio thread: ") + std::strerror(result)));
    }
    return thread;
}

void AudioThread::join() noexcept
{
    if (!handle_)
        return;
    pthread_join(handle_->thread, nullptr);
    handle_.reset();
}

} // namespace parvo::host
