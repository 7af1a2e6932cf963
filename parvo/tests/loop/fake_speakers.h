#pragma once
// The fake output device and the small runner the audio loop's and the audio runtime's tests start on.
// Test thread.

#include "corvane/src/run/runner.h"
#include "parvo/src/host/fake_host.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace parvo_test
{

struct SpeakersScript
{
    std::uint32_t buffer_frames = 480; // what the device reports
    std::uint32_t rate = 48000;        // its default rate
    std::uint32_t largest_buffer = 2048;
    bool paced = false;
};

// A stereo f32 device "speakers" that takes 44.1 to 48 kHz (widened to take `rate`).
inline parvo::host::FakeDeviceScript speakers(const SpeakersScript& script = {})
{
    parvo::host::FakeDeviceScript device;
    device.id = "speakers";
    device.default_config =
        parvo::host::DefaultOutputConfig{2, script.rate, parvo::host::BufferRange{64, script.largest_buffer}};
    device.ranges = std::vector<parvo::host::OutputConfigRange>{{2, std::min(script.rate, 44100u),
                                                                 std::max(script.rate, 48000u), std::nullopt,
                                                                 parvo::host::SampleFormat::f32}};
    device.reported_buffer_size = script.buffer_frames;
    device.paced = script.paced;
    return device;
}

// A runner of 1 MiB with four voice slots and two stream lanes.
inline corvane::run::RunnerConfig small_runner()
{
    corvane::run::RunnerConfig config;
    config.arena_bytes = 1 << 20;
    config.voice_slots = 4;
    config.stream_lanes = 2;
    return config;
}

} // namespace parvo_test
