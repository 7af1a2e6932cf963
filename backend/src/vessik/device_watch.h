#pragma once
// The state thread's answer to one poll of the output-device watcher: whether the playing run's stream is
// worth checking, and what the watcher compares the device with. State thread; the watcher waits for the
// reply on a channel of its own.

#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/src/state_thread/channel.h"
#include "backend/src/vessik/job.h"

#include <cstdint>
#include <optional>
#include <string>

namespace backend::vessik
{

enum class DeviceWatchVerdict : std::uint8_t
{
    // The loop runs and its buffer size is as asked: compare the device's own rate with the report's.
    check_rate = 0,
    // The stream's buffer size moved without the driver saying so.
    buffer_moved = 1,
    // No engine plays, its device does not resolve, or its loop does not run.
    nothing_to_check = 2,
};

struct DeviceWatchReport
{
    DeviceWatchVerdict verdict = DeviceWatchVerdict::nothing_to_check;
    // The loop run the answer is about; meaningful unless there is nothing to check.
    audio_engine::LoopRunId run_id = 0;
    // The resolved chosen device; none: the system's default.
    std::optional<std::string> device;
    // The rate the loop runs at.
    std::uint32_t rate = 0;

    friend bool operator==(const DeviceWatchReport&, const DeviceWatchReport&) = default;
};

using DeviceWatchSender = state_thread::Sender<DeviceWatchReport>;

// The report on the engine as it stands.
DeviceWatchReport device_watch_report(const audio_engine::AudioEngine& engine);

// Answers one poll on `reply` with the report on the back end's engine. A job that never runs releases the
// sender unanswered, which is how the watcher learns that the state thread is gone.
Job device_watch_job(DeviceWatchSender reply);

} // namespace backend::vessik
