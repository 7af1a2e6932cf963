// Answering the output-device watcher's poll.

#include "backend/src/vessik/device_watch.h"

#include "backend/src/vessik/vessik.h"

#include <utility>

namespace backend::vessik
{

// Starts from the default verdict, nothing_to_check, and raises it step by step, so each early
// return hands back the strongest answer reached so far.
DeviceWatchReport device_watch_report(const audio_engine::AudioEngine& engine)
{
    DeviceWatchReport report;
    const audio_engine::EngineState::Active* active = engine.state.active();
    if (active == nullptr)
        return report;
    auto device = engine.resolve_output_device();
    if (!device)
        return report;
    parvo::loop::AudioLoop& loop = engine.runtime->audio_loop();
    const std::optional<std::uint32_t> rate = loop.sample_rate();
    if (!rate)
        return report;
    // Filled in once the run, the device and the rate are all known, so a nothing_to_check report
    // keeps its default fields.
    report.run_id = active->run_id;
    report.device = std::move(*device);
    report.rate = *rate;
    report.verdict = DeviceWatchVerdict::check_rate;
    // A size the stream does not report cannot have moved; the device's rate still can.
    const auto size = loop.stream_buffer_size();
    if (!size || !*size || **size == 0)
        return report;
    // With 512 asked for, a stream size of 480 or 1024 counts as moved. With no size asked for,
    // only growth beyond the runtime's buffer does: against 1024, 512 passes and 2048 has moved.
    const bool moved = engine.buffer_size ? **size != *engine.buffer_size
                                          : std::uint64_t{**size} > engine.runtime->buffer_size();
    if (moved)
        report.verdict = DeviceWatchVerdict::buffer_moved;
    return report;
}

Job device_watch_job(DeviceWatchSender reply)
{
    return Job([reply = std::move(reply)](Vessik& vessik) mutable
               { (void)reply.send(device_watch_report(*vessik.audio_engine.read())); });
}

} // namespace backend::vessik
