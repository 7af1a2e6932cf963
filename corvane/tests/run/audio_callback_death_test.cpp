// Every stop of the audio callback and of cutting events into parts, with its exact text: broken guarantees
// of the build and the platform, never bad input.

#include "corvane/src/run/audio_callback.h"
#include "corvane/src/run/event_parts.h"

#include "base/testing/stop_pattern.h"
#include "corvane/tests/run/runner_fixture.h"
#include "tarnel/src/run/allocator.h"
#include "tarnel/tests/support/program_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane::run
{
namespace run_audio_callback_death_test
{

using tarnel::data_type::Scalar;
using tarnel::run::EmittedEvent;
using tarnel::run::io::DataRef;
using tarnel::run::io::ElementSlice;
using tarnel::run::io::StreamDataShape;
using vessik_testing::stop_pattern;

// A callback state over a small runner, for `channels` output channels.
CallbackState callback_state(std::uint64_t channels)
{
    auto [pool, worker] = StreamPool::make_without_thread(2, wobrix::io::format::platform_decoder());
    (void)worker;
    auto [loop, service] = RunnerAudioLoop::create(48'000, testing::small_config(4, 2), 64, std::move(pool));
    (void)service;
    auto [control_producer, control] = wobrix::core::make_spsc_ring<RunnerCommand>(8);
    (void)control_producer;
    auto [link, updates] = wobrix::core::make_spsc_ring<RunnerUpdate>(loop.update_ring_capacity());
    (void)updates;
    auto [retire, retired] = wobrix::core::make_spsc_ring<RetiredValue>(8);
    (void)retired;
    return CallbackState(std::move(loop), std::move(control), std::move(link), RetireSink(std::move(retire)),
                         channels, nullptr);
}

// Runs one buffer of a voice on a one-pipeline program of `extra_input` (a fifth input) and `audio` outputs.
void run_voice(std::optional<tarnel_test::PortType> extra_input, tarnel_test::PortType audio)
{
    using namespace tarnel_test;
    const PortType f32 = atom(PrimitiveType::f32, Timing::stream, 1);
    const PortType i64 = atom(PrimitiveType::i64, Timing::stream, 1);
    std::vector<PortType> inputs{f32, i64, i64, f32};
    if (extra_input)
        inputs.push_back(*extra_input);
    HandProgram hand;
    hand.add(HandPipeline()
                 .inputs(inputs)
                 .outputs({f32, atom(PrimitiveType::i32, Timing::uniform, 1), audio})
                 .stage(ret({input(0), constant<std::int32_t>({1}), constant<std::int32_t>({1})}))
                 .build());
    CallbackState state = callback_state(1);
    SwapProgram swap;
    swap.program = RunnerProgram{std::make_shared<const Program>(std::move(hand).build(64)), {}};
    swap.voice_tables = VoiceTables::with_random_keys();
    swap.program_id = 1;
    RunnerCommand command = testing::swap_command(std::move(swap));
    state.loop.runner().apply_command(state.loop.reports(), command, state.link, state.retire);
    RunnerCommand start = testing::start_command(0, 1, 0, {}, 0);
    state.loop.runner().apply_command(state.loop.reports(), start, state.link, state.retire);
    float samples[4] = {};
    audio_callback(state, {samples, 4, SampleFormat::f32}, {});
}

// A voice kept over a swap onto a pipeline the new program left out, then one buffer.
void run_kept_onto_tombstone()
{
    using namespace tarnel_test;
    const PortType f32 = atom(PrimitiveType::f32, Timing::stream, 1);
    const PortType i64 = atom(PrimitiveType::i64, Timing::stream, 1);
    HandProgram hand;
    hand.add(HandPipeline()
                 .inputs({f32, i64, i64, f32})
                 .outputs({f32, atom(PrimitiveType::i32, Timing::uniform, 1)})
                 .stage(ret({input(0), constant<std::int32_t>({1})}))
                 .build());
    hand.tombstone();
    auto program = std::make_shared<const Program>(std::move(hand).build(64));
    CallbackState state = callback_state(1);
    Runner& runner = state.loop.runner();
    for (std::uint64_t id : {1, 2})
    {
        SwapProgram swap;
        if (id == 2)
            swap.previous = 1;
        swap.program = RunnerProgram{program, {}};
        swap.voice_tables = VoiceTables::with_random_keys();
        swap.kept = {KeptVoice{1, 1}};
        swap.program_id = id;
        RunnerCommand command = testing::swap_command(std::move(swap));
        runner.apply_command(state.loop.reports(), command, state.link, state.retire);
        if (id == 1)
        {
            RunnerCommand start = testing::start_command(0, 1, 0, {}, 0);
            runner.apply_command(state.loop.reports(), start, state.link, state.retire);
        }
    }
    float samples[4] = {};
    audio_callback(state, {samples, 4, SampleFormat::f32}, {});
}

void report(std::optional<DataRef> payload, std::int32_t code = 1024)
{
    EmittedEvent event;
    event.payload = payload;
    event.code = code;
    (void)EventParts::create(event);
}

const std::int64_t wide[] = {1};
const float floats[] = {1.0f};
const std::int32_t few_lanes[129] = {};

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

std::vector<StopCase> stop_cases()
{
    return {
        {"no output channels", [] { (void)callback_state(0); }, "an output stream has at least one channel"},
        {"a sample format other than f32",
         []
         {
             CallbackState state = callback_state(2);
             float samples[4] = {};
             audio_callback(state, {samples, 4, SampleFormat::i16}, {});
         },
         "host supplied incorrect sample type"},
        {"a buffer not divisible by the channels",
         []
         {
             CallbackState state = callback_state(2);
             state.loop.runner().stand_in().note_on(1, stand_in_note(60, 1, 48'000));
             float samples[5] = {};
             audio_callback(state, {samples, 5, SampleFormat::f32}, {});
         },
         "buffer length must be divisible by channels"},
        {"a 64-bit fifth input",
         []
         {
             run_voice(tarnel_test::atom(tarnel::data_type::PrimitiveType::i64,
                                         tarnel::data_type::Timing::stream, 1),
                       tarnel_test::atom(tarnel::data_type::PrimitiveType::i32,
                                         tarnel::data_type::Timing::uniform, 1));
         },
         "64-bit element types are not supported"},
        {"a structured fifth input",
         []
         {
             run_voice(tarnel_test::PortType::structured(
                           {tarnel::ops::FieldType{tarnel::data_type::PrimitiveType::i32, std::nullopt}}),
                       tarnel_test::atom(tarnel::data_type::PrimitiveType::f32,
                                         tarnel::data_type::Timing::stream, 1));
         },
         "expected an atom value type, got a structured event"},
        {"a voice kept onto a tombstone", [] { run_kept_onto_tombstone(); },
         "Pipeline at index 1 is a tombstone"},
        {"an audio output of integers",
         []
         {
             run_voice(std::nullopt, tarnel_test::atom(tarnel::data_type::PrimitiveType::i32,
                                                       tarnel::data_type::Timing::uniform, 1));
         },
         "a voice's audio output is a 32-bit float stream"},
        {"a Unit voice param",
         []
         {
             tarnel::run::Arena arena(1024);
             (void)voice_param_view(arena, 4, Scalar::unit());
         },
         "Unit voice params are not supported"},
        {"a 64-bit voice param",
         []
         {
             tarnel::run::Arena arena(1024);
             (void)voice_param_view(arena, 4, Scalar::f64(1));
         },
         "64-bit voice params are not supported"},
        {"a Unit payload", [] { report(DataRef::uniform(ElementSlice::unit(1))); },
         "internal error: entered unreachable code: Corvane probes never emit unit (bare-trigger) payloads"},
        {"a 64-bit payload",
         [] { report(DataRef::uniform(ElementSlice::of(std::span<const std::int64_t>(wide)))); },
         "internal error: entered unreachable code: Corvane probes never emit 64-bit element types"},
        {"a note activity stream",
         []
         {
             report(DataRef::stream(ElementSlice::of(std::span<const float>(floats)),
                                    StreamDataShape::interleaved(1, 1)),
                    1 << 24);
         },
         "a note activity probe emits uniform lanes"},
        {"note activity lanes of floats",
         [] { report(DataRef::uniform(ElementSlice::of(std::span<const float>(floats))), 1 << 24); },
         "expected I32, got F32"},
        {"too few note activity lanes",
         []
         { report(DataRef::uniform(ElementSlice::of(std::span<const std::int32_t>(few_lanes))), 1 << 24); },
         "a note activity probe emits at least 130 lanes"},
        {"words of another type",
         []
         {
             std::array<std::uint32_t, payload_words_per_part> out{};
             EventParts::words_of(DataRef::uniform(ElementSlice::of(std::span<const float>(floats))), 1, 0,
                                  out);
         },
         "expected I32, got F32"},
    };
}

TEST(AudioCallbackDeathTest, EveryStopWithItsText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace run_audio_callback_death_test
} // namespace corvane::run
