// The output-device watcher's thread, its polls and the restart it asks for.

#include "backend/src/vessik/device_watcher.h"

#include "backend/src/audio_engine/messages.h"
#include "backend/src/state_thread/thread_name.h"
#include "backend/src/vessik/device_watch.h"
#include "backend/src/vessik/vessik.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "parvo/src/output/device.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace backend::vessik
{

namespace
{

namespace engine_messages = audio_engine::messages;
using audio_engine::AudioEngineOutcome;
using audio_engine::AudioEngineRequest;
using workspace::project::messages::fill;

// pthread_create passes a single pointer, so all that the thread needs travels in this one heap
// object.
struct WatcherStart
{
    JobSender job_sender;
    std::shared_ptr<parvo::host::Host> host;
    std::chrono::milliseconds interval;
};

// Takes ownership of the bundle first, so it is freed when the loop returns. The loop borrows the
// host by reference, and the bundle's shared pointer keeps that host alive until then.
void* run_watcher_thread(void* argument)
{
    std::unique_ptr<WatcherStart> start(static_cast<WatcherStart*>(argument));
    state_thread::name_this_thread(engine_messages::device_watch_thread);
    device_watch_loop(std::move(start->job_sender), *start->host, start->interval);
    return nullptr;
}

} // namespace

// The bundle stays in a unique_ptr until the thread has started, so a failed start frees it on
// return, together with its job sender and its share of the host.
bool spawn_device_watcher(const JobSender& job_sender, std::shared_ptr<parvo::host::Host> host,
                          std::chrono::milliseconds interval, StartWatcherThread start)
{
    auto watcher = std::make_unique<WatcherStart>(WatcherStart{job_sender, std::move(host), interval});
    pthread_t thread{};
    // Null attributes: the system's default stack.
    if (const int failed = start(&thread, nullptr, &run_watcher_thread, watcher.get()); failed != 0)
    {
        // pthread_create returns its error number and does not set errno, so the result itself is
        // turned into text.
        base::log::warn(engine_messages::log_target, fill(engine_messages::device_watch_start_failed,
                                                          std::system_category().message(failed)));
        return false;
    }
    // The new thread may already have freed the bundle by now. Giving up the pointer does not
    // touch the object, and nothing after this line may use it.
    watcher.release(); // the thread owns it now
    // Nobody joins this thread, so it is detached for the system to reclaim its resources when it
    // ends.
    pthread_detach(thread);
    return true;
}

// Sleeps before it polls, so the first poll comes one interval after the start. The time spent
// waiting for the answer and querying the device adds to the interval.
void device_watch_loop(JobSender job_sender, parvo::host::Host& host, std::chrono::milliseconds interval)
{
    for (;;)
    {
        std::this_thread::sleep_for(interval);
        // Each poll gets a channel of its own. The sender moves into the job, so no copy stays
        // here that would keep the channel open and leave the receive below waiting after the job
        // is dropped.
        auto [reply_sender, reply_receiver] = state_thread::make_channel<DeviceWatchReport>();
        // Once the state thread is gone the job comes back and is released here, closing the channel.
        (void)job_sender.send(device_watch_job(std::move(reply_sender)));
        const std::optional<DeviceWatchReport> report = reply_receiver.receive();
        if (!report)
            return;
        // Inside this switch, continue goes back to the sleep, while break leaves the switch and
        // reaches the restart request below it.
        switch (report->verdict)
        {
        case DeviceWatchVerdict::nothing_to_check:
            continue;
        case DeviceWatchVerdict::buffer_moved:
            base::log::info(engine_messages::log_target, engine_messages::buffer_moved);
            break;
        case DeviceWatchVerdict::check_rate:
        {
            // An unreadable device is not a changed one: a device that disappears fails the stream instead.
            const std::optional<std::uint32_t> rate =
                parvo::output::output_device_snapshot(host, report->device);
            // With the loop at 48000, a device at 48000 or one that gives no rate means another
            // round; one at 44100 is logged and leads to a restart.
            if (!rate || *rate == report->rate)
                continue;
            base::log::info(engine_messages::log_target,
                            fill(engine_messages::rate_moved, std::to_string(*rate)));
            break;
        }
        }
        (void)job_sender.send(follow_device_job(report->run_id));
    }
}

Job follow_device_job(audio_engine::LoopRunId run_id)
{
    return Job(
        [run_id](Vessik& vessik)
        {
            // Held in a local until the job ends, because the store call below works on the
            // projects reached through this read.
            const auto workspace_read = workspace::read_workspace_store(vessik.workspace);
            const AudioEngineOutcome outcome = audio_engine::mutate_audio_engine_store(
                vessik.audio_engine, AudioEngineRequest{AudioEngineRequest::DeviceChanged{run_id}},
                workspace_read->projects());
            if (!outcome.ok())
                base::log::warn(engine_messages::log_target, engine_messages::follow_device_failed,
                                {{"error", outcome.error().message()}});
        });
}

} // namespace backend::vessik
