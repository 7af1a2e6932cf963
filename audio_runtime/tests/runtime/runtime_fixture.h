#pragma once
// An audio runtime over a scripted host whose stream the test pumps by hand, with Corvane's engine kinds
// installed and every update the runtime delivers collected. Test thread, but for the collection, which the
// loop's worker fills.

#include "audio_runtime/src/runtime/audio_runtime.h"
#include "parvo/src/host/fake_host.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace audio_runtime::testing
{

using runtime::RuntimeUpdate;

class RuntimeFixture
{
public:
    // A stereo device whose default rate is `rate` and that reports `buffer_frames` frames per callback.
    explicit RuntimeFixture(std::uint32_t buffer_frames = 256, std::uint32_t rate = 48000);
    ~RuntimeFixture();

    // Starts the loop at the device's default rate; false (a test failure) when it does not start.
    bool start();
    // Pumps `frames` frames through the running stream; the samples of channel 0.
    std::vector<float> pump(std::uint32_t frames);
    // Wait until `wanted` was delivered, or until `count` updates were (a broken build is bounded by a
    // generous limit); false when it never comes.
    bool wait_for_update(const RuntimeUpdate& wanted);
    bool wait_for_updates(std::size_t count);
    // Every update delivered so far, in order, as "started <voice> <clip>", "ended <voice>" or the kind's
    // index: compared as texts, so that the test files do not compile the updates' printers.
    std::vector<std::string> update_texts();
    // Fills the control ring with StopAll commands until it refuses one; the number it took.
    std::size_t fill_ring();

    runtime::AudioRuntime& runtime() { return *runtime_; }
    parvo::host::FakeHost& host() { return host_; }

private:
    parvo::host::FakeHost host_;
    std::unique_ptr<runtime::AudioRuntime> runtime_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RuntimeUpdate> delivered_;
};

} // namespace audio_runtime::testing
