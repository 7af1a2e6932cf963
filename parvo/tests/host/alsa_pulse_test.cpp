// The ALSA host on a real, paced device: the PulseAudio server that the test command starts for the tests
// (scripts/sound_server), reached through ALSA's "pulse" device, with its output recorded back by parec.

#include "parvo/src/host/alsa_host.h"
#include "parvo/tests/host/pulse_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace host_alsa_pulse_test
{

using namespace parvo::host;
using namespace std::chrono_literals;
using parvo_test::file_size;
using parvo_test::longest_sounding;
using parvo_test::read_floats;
using parvo_test::Recorder;
using parvo_test::wait_for;

// A real, paced device

constexpr std::uint32_t rate = 48000;
constexpr double pitch = 440.0;
constexpr double amplitude = 0.5;
constexpr std::uint64_t sine_frames = 2 * rate; // two seconds

struct Sine
{
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> errors{0};
};

// A recorder on the sink's monitor, connected before each test plays.
class AlsaPulse : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string why_not;
        const char* sink = parvo_test::pulse_sink(why_not);
        if (sink == nullptr)
            GTEST_SKIP() << why_not;
        path_ = testing::TempDir() + "parvo_pulse_" + std::to_string(getpid()) + ".f32";
        recorder_ = std::make_unique<Recorder>(sink, path_, rate);
        ASSERT_TRUE(recorder_->started()) << "parec could not be started";
        // The monitor delivers silence from the moment the recorder is connected. Waiting for it also lets
        // the idle sink, which renders in blocks of up to two seconds, take up the recorder's short latency.
        ASSERT_TRUE(wait_for([&] { return file_size(path_) > 0; })) << "parec recorded nothing";
    }

    void TearDown() override
    {
        recorder_.reset();
        if (!path_.empty())
            std::remove(path_.c_str());
    }

    // Everything recorded so far, once the recorder has stopped.
    std::vector<float> recording()
    {
        recorder_->stop();
        return read_floats(path_);
    }

private:
    std::string path_;
    std::unique_ptr<Recorder> recorder_;
};

TEST_F(AlsaPulse, PlaysSineAtPitchAndLevelInRealTime)
{
    auto device = AlsaHost::device("pulse");
    auto sine = std::make_shared<Sine>();
    // Periods of 4096 frames: a sound server that runs late under a loaded machine still finds frames queued.
    auto stream = device->build_output_stream(
        {2, rate, 4096},
        data_callback(
            [sine](std::span<float> out, const CallbackInfo&)
            {
                std::uint64_t frame = sine->frames.load(std::memory_order_relaxed);
                for (std::size_t i = 0; i < out.size(); i += 2, ++frame)
                {
                    double phase = 2.0 * std::numbers::pi * pitch * static_cast<double>(frame) / rate;
                    float value =
                        frame < sine_frames ? static_cast<float>(amplitude * std::sin(phase)) : 0.0f;
                    out[i] = value;
                    out[i + 1] = value;
                }
                sine->frames.store(frame, std::memory_order_release); // pairs with the test's acquire load
            }),
        error_callback([sine](const PlatformError&)
                       { sine->errors.fetch_add(1, std::memory_order_relaxed); }));
    ASSERT_TRUE(stream.ok()) << stream.error().text();

    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE((*stream)->play().ok());
    ASSERT_TRUE(
        wait_for([&] { return sine->frames.load(std::memory_order_acquire) >= sine_frames + rate / 2; }));
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    stream->reset();
    EXPECT_EQ(sine->errors.load(std::memory_order_relaxed), 0u);

    // Paced: a device that took frames faster than it plays them would deliver these 2.5 s far sooner. The
    // device's buffer (three periods, a quarter second) is filled ahead, hence the allowance of half a
    // second.
    EXPECT_GE(elapsed.count(), 2.0) << "the callbacks ran ahead of real time";

    std::vector<float> recorded = recording();
    std::vector<float> left;
    for (std::size_t i = 0; i + 1 < recorded.size(); i += 2)
        left.push_back(recorded[i]);
    auto [begin, end] = longest_sounding(left, rate);
    // Leave out ten milliseconds at both ends, where the tone starts and stops.
    std::size_t trim = rate / 100;
    ASSERT_GE(end - begin, rate + 2 * trim) << "the longest stretch of sine without a gap is "
                                            << static_cast<double>(end - begin) / rate << " s, not a second";
    auto first = left.begin() + static_cast<std::ptrdiff_t>(begin + trim);
    auto last = left.begin() + static_cast<std::ptrdiff_t>(end - trim);

    double sum_squares = 0.0;
    std::size_t rising = 0;
    for (auto it = first; it != last; ++it)
    {
        sum_squares += double{*it} * *it;
        if (it != first && *(it - 1) < 0.0f && *it >= 0.0f)
            ++rising;
    }
    double seconds = static_cast<double>(last - first) / rate;
    // Each rising zero crossing is one period; counting misses at most one at either end.
    EXPECT_NEAR(static_cast<double>(rising) / seconds, pitch, 2.0 / seconds);
    // The float path keeps the level; 0.1 dB allows for the server's volume arithmetic.
    double rms = std::sqrt(sum_squares / static_cast<double>(last - first));
    EXPECT_NEAR(20.0 * std::log10(rms / (amplitude / std::sqrt(2.0))), 0.0, 0.1);
}

TEST_F(AlsaPulse, KeepsPlayingAfterUnderrun)
{
    struct Counts
    {
        std::atomic<std::uint64_t> callbacks{0};
        std::atomic<std::uint64_t> errors{0};
    };
    constexpr std::uint64_t late_callback = 10;
    auto counts = std::make_shared<Counts>();
    auto stream = AlsaHost::device("pulse")->build_output_stream(
        {2, rate, std::nullopt},
        data_callback(
            [counts](std::span<float> out, const CallbackInfo&)
            {
                std::fill(out.begin(), out.end(), 0.0f);
                // Late by far more than the device's buffer, so that it runs dry once.
                if (counts->callbacks.fetch_add(1, std::memory_order_release) == late_callback)
                    std::this_thread::sleep_for(200ms);
            }),
        error_callback([counts](const PlatformError&)
                       { counts->errors.fetch_add(1, std::memory_order_relaxed); }));
    ASSERT_TRUE(stream.ok()) << stream.error().text();
    ASSERT_TRUE((*stream)->play().ok());
    // A second of buffers after the late one; pairs with the release increments in the callback.
    std::uint64_t after = late_callback + rate / *(*stream)->buffer_size();
    EXPECT_TRUE(wait_for([&] { return counts->callbacks.load(std::memory_order_acquire) > after; }))
        << "the stream stopped after " << counts->callbacks.load(std::memory_order_acquire) << " callbacks";
    stream->reset();
    EXPECT_EQ(counts->errors.load(std::memory_order_relaxed), 0u);
}

} // namespace host_alsa_pulse_test
