// The hand-pumped runtime of the build-taking tests. Test thread; the collection is filled by the worker.

#include "audio_runtime/tests/runtime/runtime_fixture.h"

#include "corvane/src/ops/kinds.h"
#include "parvo/tests/loop/fake_speakers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace audio_runtime::testing
{
namespace
{

namespace host = parvo::host;

} // namespace

// The script offers one device with the given buffer size and rate. The engine kinds are installed
// before the runtime is created, and the subscription is made before any start, so the collection
// misses no update of a run.
RuntimeFixture::RuntimeFixture(std::uint32_t buffer_frames, std::uint32_t rate)
    : host_(host::FakeHostScript{
          {parvo_test::speakers({.buffer_frames = buffer_frames, .rate = rate, .largest_buffer = 4096})},
          0,
          std::nullopt})
{
    corvane::ops::install_engine_kinds();
    runtime_ = runtime::AudioRuntime::create(host_, 2).value();
    runtime_->subscribe(
        [this](std::uint64_t, const std::vector<RuntimeUpdate>& list)
        {
            // The callback runs on the worker while the test thread may be searching the same
            // list.
            std::lock_guard lock(mutex_);
            delivered_.insert(delivered_.end(), list.begin(), list.end());
            changed_.notify_all();
        });
}

// Members are destroyed in reverse order of declaration, so without the explicit reset the list,
// the condition variable and the mutex would be gone before the runtime that uses them.
RuntimeFixture::~RuntimeFixture()
{
    // The runtime's end joins the worker, which may be delivering to this fixture.
    runtime_.reset();
}

// Uses an expectation because the assertion macros return void and cannot stand in a function with
// a result.
bool RuntimeFixture::start()
{
    auto started =
        runtime_->start(std::nullopt, parvo::output::SampleRateRequest{}, 0, parvo_test::small_runner());
    EXPECT_TRUE(started.ok());
    return started.ok();
}

// Takes the newest stream, so after a restart it drives the new run and not the old one.
std::vector<float> RuntimeFixture::pump(std::uint32_t frames)
{
    const std::vector<std::shared_ptr<host::FakeStreamControl>> streams = host_.streams();
    EXPECT_FALSE(streams.empty());
    if (streams.empty())
        return {};
    EXPECT_TRUE(streams.back()->pump(frames));
    const std::vector<float> buffer = streams.back()->last_buffer();
    const std::size_t channels = streams.back()->config().channels;
    std::vector<float> left;
    // Samples are interleaved: with two channels, a buffer of 512 samples gives the 256 at indexes
    // 0, 2, 4 and so on.
    for (std::size_t i = 0; i < buffer.size(); i += channels)
        left.push_back(buffer[i]);
    return left;
}

// Searches everything collected since construction and checks before it sleeps, so an update that
// came before the call counts too.
bool RuntimeFixture::wait_for_update(const RuntimeUpdate& wanted)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(
        lock, std::chrono::seconds(30),
        [&] { return std::find(delivered_.begin(), delivered_.end(), wanted) != delivered_.end(); });
}

// The count runs from construction, not from the previous wait.
bool RuntimeFixture::wait_for_updates(std::size_t count)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return delivered_.size() >= count; });
}

std::vector<std::string> RuntimeFixture::update_texts()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const RuntimeUpdate& update : delivered_)
    {
        if (const auto* started = std::get_if<runtime::VoiceStarted>(&update))
            texts.push_back("started " + std::to_string(started->voice) + " " + started->clip.to_string());
        else if (const auto* ended = std::get_if<runtime::VoiceEnded>(&update))
            texts.push_back("ended " + std::to_string(ended->voice));
        else
            texts.push_back("kind " + std::to_string(update.index()));
    }
    return texts;
}

// Any answer but sent ends the loop, not only a full ring, and the refused command is not counted.
// The test must not pump meanwhile, as the commands have to stay queued.
std::size_t RuntimeFixture::fill_ring()
{
    std::size_t taken = 0;
    while (runtime_->audio_loop().send(corvane::run::VoiceCommand(corvane::run::voice_commands::StopAll{})) ==
           parvo::loop::SendResult::sent)
        ++taken;
    return taken;
}

} // namespace audio_runtime::testing
