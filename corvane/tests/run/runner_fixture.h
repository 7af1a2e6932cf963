#pragma once
// A runner's audio side with its three rings and a stream pool whose worker runs by hand, small enough for
// tests, and builders of the commands the tests send. Test thread only: it plays the audio thread (drain),
// the sender (send) and the worker (taking updates and retired values).

#include "corvane/src/run/audio_loop.h"

#include "base/testing/alloc_counter.h"
#include "wobrix/src/io/format/decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::run::testing
{

inline RunnerConfig small_config(std::uint64_t slots = 4, std::uint64_t lanes = 2)
{
    RunnerConfig config;
    config.arena_bytes = 64 * 1024;
    config.voice_slots = slots;
    config.voice_params = 3;
    config.stream_lanes = lanes;
    return config;
}

// A run state told apart by its number of (empty) call-state slots.
tarnel::run::RunState marked_state(std::size_t mark);

// A program of `count` empty pipelines, those in `tombstones` left out, and one f32 parameter of id 7 (index
// 0). Made here, out of line, so that the test files need not parse the program's headers.
std::shared_ptr<const tarnel::program::Program> make_program(std::size_t count,
                                                             std::vector<std::size_t> tombstones = {});

// A program whose pipeline 0 is a voice that plays a streamed audio clip (outputs 0 and 2 are the clip's
// tail and audio, the active flag stays 1); its engine kinds are installed.
std::shared_ptr<const tarnel::program::Program> streamed_clip_program(std::uint64_t block);
// A start of `pipeline` whose run state and failure reserve are made for it, with an error box.
RunnerCommand start_with_state(const tarnel::program::Program& program, std::uint64_t pipeline,
                               std::uint64_t program_id, std::uint64_t key);

RunnerCommand swap_command(std::optional<std::uint64_t> previous, std::uint64_t program_id,
                           std::uint64_t generation, std::vector<KeptVoice> kept = {},
                           std::size_t pipelines = 4);
RunnerCommand start_command(std::uint64_t pipeline, std::uint64_t program_id, std::uint64_t key = 0,
                            std::vector<ParamOverride> overrides = {}, std::size_t mark = 1);

// Each voice command as a control-ring command; out of line, so that each test file does not instantiate the
// variants' conversions again.
RunnerCommand voice_command(voice_commands::Stop command);
RunnerCommand voice_command(voice_commands::StopAll command);
RunnerCommand voice_command(voice_commands::SetVoiceParam command);
RunnerCommand voice_command(voice_commands::SetParam command);
RunnerCommand voice_command(voice_commands::SetGain command);
RunnerCommand voice_command(voice_commands::SetStreams command);
RunnerCommand voice_command(voice_commands::NoteOn command);
RunnerCommand voice_command(voice_commands::NoteOff command);
RunnerCommand voice_command(voice_commands::StandInNoteOn command);
RunnerCommand voice_command(voice_commands::StandInNoteOff command);
RunnerCommand batch_command(std::vector<RunnerCommand> commands);
RunnerCommand swap_command(SwapProgram swap);

class RunnerFixture
{
public:
    explicit RunnerFixture(RunnerConfig config = small_config(), std::uint64_t event_room = 512,
                           std::size_t retire_capacity = 1024, std::size_t control_capacity = 64)
    {
        auto [pool, worker] =
            StreamPool::make_without_thread(config.stream_lanes, wobrix::io::format::platform_decoder());
        worker_.emplace(std::move(worker));
        auto [loop, service] = RunnerAudioLoop::create(48'000, config, event_room, std::move(pool));
        loop_.emplace(std::move(loop));
        service_ = std::move(service);
        auto [control_producer, control_consumer] =
            wobrix::core::make_spsc_ring<RunnerCommand>(control_capacity);
        control_producer_ = std::move(control_producer);
        control_ = std::move(control_consumer);
        auto [update_producer, update_consumer] =
            wobrix::core::make_spsc_ring<RunnerUpdate>(loop_->update_ring_capacity());
        link_ = std::move(update_producer);
        updates_ = std::move(update_consumer);
        auto [retire_producer, retire_consumer] = wobrix::core::make_spsc_ring<RetiredValue>(retire_capacity);
        retire_.emplace(std::move(retire_producer));
        retired_ = std::move(retire_consumer);
    }

    void send(RunnerCommand command) { ASSERT_TRUE(control_producer_.push(std::move(command))); }

    // One buffer's drain, as the audio thread runs it: nothing may allocate or free.
    void drain()
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        loop_->drain_commands(control_, link_, *retire_);
    }

    // The flush a buffer makes after its drain, for reports that waited for event room.
    void flush_reports()
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        loop_->flush_pending_reports(link_, *retire_);
    }

    void send_and_drain(RunnerCommand command)
    {
        send(std::move(command));
        drain();
    }

    // Every update record waiting, in order, as the update callback takes them (without giving credit).
    std::vector<RunnerUpdate> take_updates()
    {
        std::vector<RunnerUpdate> taken;
        RunnerUpdate update;
        while (updates_.pop(update))
            taken.push_back(std::move(update));
        return taken;
    }
    std::vector<RetiredValue> take_retired()
    {
        std::vector<RetiredValue> taken;
        RetiredValue value;
        while (retired_.pop(value))
            taken.push_back(std::move(value));
        return taken;
    }

    RunnerAudioLoop& loop() { return *loop_; }
    Runner& runner() { return loop_->runner(); }
    LoopReports& reports() { return loop_->reports(); }
    RunnerServiceLink& service() { return service_; }
    wobrix::io::stream::pool::StreamWorker& worker() { return *worker_; }
    wobrix::core::RingConsumer<RunnerCommand>& control() { return control_; }
    UpdateProducer& link() { return link_; }
    RetireSink& retire() { return *retire_; }
    // The slot holding the voice of `serial`, if any.
    const Voice* voice(VoiceId serial)
    {
        for (const VoiceSlot& slot : runner().slots())
            if (slot.voice && slot.voice->serial == serial)
                return &*slot.voice;
        return nullptr;
    }

private:
    std::optional<wobrix::io::stream::pool::StreamWorker> worker_;
    std::optional<RunnerAudioLoop> loop_;
    RunnerServiceLink service_;
    wobrix::core::RingProducer<RunnerCommand> control_producer_;
    wobrix::core::RingConsumer<RunnerCommand> control_;
    UpdateProducer link_;
    wobrix::core::RingConsumer<RunnerUpdate> updates_;
    std::optional<RetireSink> retire_;
    wobrix::core::RingConsumer<RetiredValue> retired_;
};

// A compact text of an update record, for comparing whole sequences: "started 1 p2 k5", "ended 1",
// "swapped 3 counted", "kept-none 3", "dropped 2".
std::string describe(const RunnerUpdate& update);
std::vector<std::string> describe(const std::vector<RunnerUpdate>& updates);
// The kinds of retired values, in order: "program", "voice", "start", "batch", "overrides", "streams",
// "error".
std::vector<std::string> retired_kinds(const std::vector<RetiredValue>& values);

} // namespace corvane::run::testing
