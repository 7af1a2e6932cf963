// Every stop of the audio clip with its exact text: its conversion to the engine rate, the clip core's ports,
// its state, its audio and playhead outputs and a streamed clip without its cursor.

#include "corvane/src/ops/audio_clip.h"
#include "corvane/src/ops/position.h"
#include "corvane/tests/ops/harness.h"
#include "tarnel/src/ops/engine.h"
#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/stream/pool/rt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace ops_audio_clip_death_test
{

using namespace corvane_test;
using tarnel::ops::AudioOperator;

// Checks that a clip stops with the right text whenever it is built or run wrongly. Conversion
// cases turn a clip operator into a processor and mostly stop on the way; port cases build a good
// processor first, then run one block of four frames with a bad port or a bad state. Each case is
// a closure paired with its message, and nothing runs while the lists are built. One test joins
// the lists, adds the streamed case and runs each closure in a child process. The engine kinds
// have to be installed before an operator is converted, so each path does that itself.
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

// Boundaries count asset frames and are passed on unchecked, so a case can hand over a disordered
// set such as body 10 and tail 5. The default rate equals the 48000 Hz most cases convert at,
// which leaves the boundaries as written.
AudioOperator clip(std::uint64_t head, std::uint64_t body, std::uint64_t tail, std::uint64_t end,
                   std::uint32_t asset_rate = 48000, bool streamed = false)
{
    tarnel::ops::LoadMode mode = tarnel::ops::InMemoryLoad{};
    // The streamed mode carries head and body a second time; taking both from the same arguments
    // keeps it in step with the operator.
    if (streamed)
        mode = tarnel::ops::StreamLoad{100, head, body};
    return AudioOperator{mode, base::Uuid{}, head, body, tail, end, asset_rate, false};
}

// Binds exactly one resource, even when that resource is null, so a conversion through here gets
// past the check on the number of resources. The context receives the address of the caller's
// pointer; a defaulted argument is a temporary that lives until the caller's full expression ends,
// which covers the conversion.
Processor converted(const AudioOperator& op, float rate,
                    const std::shared_ptr<const void>& resource = nullptr)
{
    install_test_engine_kinds();
    tarnel::run::EngineContext engine{64, rate};
    return tarnel::ops::Operator(op).processor(tarnel::run::BuildContext{engine, &resource});
}

// The clip's ports over four frames, each replaceable by a malformed one; the body distance starts the clip
// at once unless `waiting`.
struct Ports
{
    HostStream<float> body{1, 4, 0.0f};
    HostStream<float> tail{1, 4};
    // A plain array, because the span in active_view needs real bool objects to point at, which
    // std::vector<bool> does not have.
    bool active[1] = {false};
    HostStream<float> audio{1, 4};
    HostUniform<float> position{{0.0f, 0.0f}};

    // Unset means the good body distance; set but empty means no inputs at all, which is what
    // NoInputs asks for with emplace().
    std::optional<std::vector<DataRef>> inputs;
    std::optional<DataMut> tail_out, active_out, audio_out, position_out;
    // Lowering this to 3 drops the last output, the playhead, so reading index 3 stops.
    std::size_t output_count = 4;
    // The frame at which the outputs claim to end. The inputs stay at 4, so 3 here makes the two
    // disagree.
    std::size_t output_end = 4;

    DataMut active_view()
    {
        return DataMut::uniform(tarnel::run::io::ElementSliceMut::of(std::span<bool>(active, 1)));
    }
};

// One block of the clip at 48 kHz with `ports`, run as the voice's run does.
void run_block(const Processor& processor, Ports& ports, ProcessorState* state,
               corvane::ops::StreamHost streams = {})
{
    // The views built here point into `ports` or into the case's static buffers, so both must
    // outlive the block.
    std::vector<DataRef> inputs = ports.inputs ? *ports.inputs : std::vector<DataRef>{ports.body.ref()};
    // The order is the port order: tail distance, active flag, audio, playhead. Swapping two
    // entries would make a case stop on another port's check.
    std::vector<DataMut> outputs{
        ports.tail_out.value_or(ports.tail.mut()), ports.active_out.value_or(ports.active_view()),
        ports.audio_out.value_or(ports.audio.mut()), ports.position_out.value_or(ports.position.mut())};
    outputs.resize(ports.output_count, outputs[0]);
    corvane::ops::RunHost host;
    // Matches the 48000 Hz at which the callers convert their clips; the two have to change
    // together.
    host.sample_period = 1.0f / 48000.0f;
    host.streams = streams;
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    // The context keeps only a pointer, so `host` has to stay alive until process returns.
    context.host = &host;
    context.call_stack.push(tarnel::run::CallFrame{std::nullopt, tarnel::run::PipelineIndex{0}, {0, 4}});
    tarnel::run::ProcessorCtx ctx{inputs, 0, 4, outputs, 0, ports.output_end};
    (void)processor.process(ctx, state, context);
}

// A loaded clip of 16 frames run for one block with `change` applied to its ports.
void run_changed(const std::function<void(Ports&)>& change)
{
    // Sixteen frames, as many as the clip's end at 16, so the asset itself gives no reason to
    // stop.
    std::shared_ptr<const void> asset = std::make_shared<wobrix::core::AudioBuffer>(1, 16);
    Processor processor = converted(clip(0, 0, 8, 16), 48000.0f, asset);
    // Made from the processor, so its kind fits. Cases about a missing or foreign state therefore
    // call run_block directly.
    std::unique_ptr<ProcessorState> state = ProcessorState::new_state(processor);
    Ports ports;
    change(ports);
    run_block(processor, ports, state.get());
}

struct StopCase
{
    const char* name;
    // Expected to end the process, so it may be called only inside EXPECT_DEATH.
    std::function<void()> stop;
    std::string message;
};

// Each case has to pass the checks that come before its own, so its numbers are valid except for
// the one fault it shows.
std::vector<StopCase> conversion_cases()
{
    std::vector<StopCase> cases;
    // A fraction, zero, a negative, NaN, and a whole number too large for 32 bits: 1e10 is above
    // 4294967295. The 2147483648 Hz used further down passes this check. The rate is captured by
    // value because the closure outlives the loop variable.
    for (float rate : {44100.5f, 0.0f, -48000.0f, std::nanf(""), 1e10f})
        cases.push_back({"EngineRateNotWholeHertz", [rate] { (void)converted(clip(0, 0, 1, 2), rate); },
                         "the engine runs at a whole number of hertz"});
    // Goes round `converted`, which would bind one resource, and so has to install the engine
    // kinds itself.
    cases.push_back({"NoBoundResource",
                     []
                     {
                         install_test_engine_kinds();
                         (void)processor_of(tarnel::ops::Operator(clip(0, 0, 1, 2)), 48000.0f);
                     },
                     "the compile binds exactly the one declared resource"});
    cases.push_back({"AssetWithoutRate", [] { (void)converted(clip(0, 0, 1, 2, 0), 48000.0f); },
                     "an audio clip's asset has a positive rate"});
    cases.push_back({"HeadAfterBody", [] { (void)converted(clip(5, 4, 6, 8), 48000.0f); },
                     "an audio clip's head starts at or before its body"});
    // 2^64 − 1 asset frames at 1 Hz are far more than 2^64 frames at 2^31 Hz.
    cases.push_back({"HeadBeyondU64",
                     [] { (void)converted(clip(0, u64_max, u64_max, u64_max, 1), 2147483648.0f); },
                     "a head's length fits in u64"});
    // Head equals body, so the head's length is 0 and passes. Moving the body from 1 Hz to 48000
    // Hz then gives 2^60 × 48000, about 2^75.5, which overflows.
    cases.push_back({"BodyBeyondU64",
                     []
                     { (void)converted(clip(1ull << 60, 1ull << 60, 1ull << 60, 1ull << 60, 1), 48000.0f); },
                     "a frame moved to another rate fits in u64"});
    // Head and body at 0 stay 0 at any rate, so the tail is the first boundary to overflow.
    cases.push_back({"TailBeyondU64",
                     [] { (void)converted(clip(0, 0, 1ull << 60, 1ull << 60, 1), 48000.0f); },
                     "a frame moved to another rate fits in u64"});
    // Both rates are 48000, so nothing is rounded and 10 and 5 reach the order check as they are.
    cases.push_back({"TailBeforeBody", [] { (void)converted(clip(0, 10, 5, 20), 48000.0f); },
                     "rounding keeps the boundaries ordered"});
    cases.push_back({"EndBeforeTail", [] { (void)converted(clip(0, 10, 20, 15), 48000.0f); },
                     "rounding keeps the boundaries ordered"});
    // The Pan processor itself is built without complaint; the stop comes from asking it for audio
    // parameters.
    cases.push_back({"ParamsOfAnotherKind",
                     []
                     {
                         install_test_engine_kinds();
                         (void)corvane::ops::audio_params_of(
                             processor_of(tarnel::ops::Operator(tarnel::ops::Pan{false}), 48000.0f));
                     },
                     "AudioOperator runs another kind's processor"});
    return cases;
}

// The buffers are static for two reasons: the closures run after this function has returned, and
// lambdas without captures can name only static locals.
std::vector<StopCase> port_cases()
{
    static const std::vector<float> wide{0.0f, 0.0f};
    static const std::vector<std::int32_t> whole{0};
    static HostStream<std::int32_t> whole_stream(1, 4);
    static HostStream<std::int32_t> whole_out(1, 4);
    static kernel_test::Values<bool> flag_stream(4);
    static HostUniform<float> float_flag({0.0f});
    static kernel_test::Values<bool> two_flags{false, false};
    static HostUniform<float> uniform_audio({0.0f});
    static HostStream<float> stream_playhead(2, 4);
    static HostUniform<std::int32_t> whole_playhead({0, 0});
    static HostUniform<float> wide_playhead({0.0f, 0.0f, 0.0f});
    static kernel_test::Events<float> body_events{{0}, kernel_test::Values<float>({0.0f})};
    static EventBuffer<float> audio_events(4, 1);
    // Needs no static, since each case copies the text into its own message.
    const std::string expected_f32_got_i32 = "expected f32, got i32";
    std::vector<StopCase> cases = {
        {"WithoutState",
         []
         {
             std::shared_ptr<const void> none;
             Processor processor = converted(clip(0, 0, 8, 16), 48000.0f, none);
             Ports ports;
             run_block(processor, ports, nullptr);
         },
         "Audio processor must have state"},
        {"StateOfAnotherKind",
         []
         {
             std::shared_ptr<const void> none;
             Processor processor = converted(clip(0, 0, 8, 16), 48000.0f, none);
             corvane::ops::PositionState other;
             Ports ports;
             run_block(processor, ports, &other);
         },
         "Could not downcast state for ClipCoreProcessor::run()"},
        {"NoInputs", [] { run_changed([](Ports& p) { p.inputs.emplace(); }); },
         "index 0 out of range for 0 elements"},
        {"WideUniformBodyDistance", [] { run_changed([](Ports& p) { p.inputs = {uniform_ref(wide)}; }); },
         "body_distance is a mono constant or stream"},
        {"EventBodyDistance", [] { run_changed([](Ports& p) { p.inputs = {body_events.view()}; }); },
         "body_distance is a mono constant or stream"},
        {"WholeUniformBodyDistance", [] { run_changed([](Ports& p) { p.inputs = {uniform_ref(whole)}; }); },
         expected_f32_got_i32},
        {"WholeStreamBodyDistance", [] { run_changed([](Ports& p) { p.inputs = {whole_stream.ref()}; }); },
         expected_f32_got_i32},
        {"ThreeOutputs", [] { run_changed([](Ports& p) { p.output_count = 3; }); },
         "index 3 out of range for 3 elements"},
        {"WholeTailDistance", [] { run_changed([](Ports& p) { p.tail_out = whole_out.mut(); }); },
         expected_f32_got_i32},
        {"ActiveOfAnotherType", [] { run_changed([](Ports& p) { p.active_out = float_flag.mut(); }); },
         "expected bool, got f32"},
        {"ActiveStream",
         [] { run_changed([](Ports& p) { p.active_out = kernel_test::stream_out(flag_stream); }); },
         "DataMut is not a scalar"},
        {"ActiveOfTwoChannels",
         [] { run_changed([](Ports& p) { p.active_out = kernel_test::uniform_out(two_flags); }); },
         "into_scalar() requires single-channel data; dispatch on shape with into_piecewise_mut, or write "
         "one "
         "channel with into_channel()"},
        {"OutputsCoverFewerFrames", [] { run_changed([](Ports& p) { p.output_end = 3; }); },
         "inputs cover 4 frames and outputs 3; the two must agree"},
        {"UniformAudio", [] { run_changed([](Ports& p) { p.audio_out = uniform_audio.mut(); }); },
         "Audio output must be stream-timed"},
        {"EventAudio", [] { run_changed([](Ports& p) { p.audio_out = audio_events.view(); }); },
         "typecheck-unreachable: Event has no scalar-fill semantics"},
        {"WholeAudio", [] { run_changed([](Ports& p) { p.audio_out = whole_out.mut(); }); },
         expected_f32_got_i32},
        {"StreamPlayhead", [] { run_changed([](Ports& p) { p.position_out = stream_playhead.mut(); }); },
         "a playhead output is uniform"},
        {"WholePlayhead", [] { run_changed([](Ports& p) { p.position_out = whole_playhead.mut(); }); },
         expected_f32_got_i32},
        {"PlayheadOfThreeLanes", [] { run_changed([](Ports& p) { p.position_out = wide_playhead.mut(); }); },
         "a playhead output holds a position and a rate"},
    };
    return cases;
}

// A streamed clip whose state lost its cursor reaches the cursor once its lane is claimed and asked.
void run_streamed_without_cursor()
{
    namespace pool = wobrix::io::stream::pool;
    // No thread is started and the worker is never run, so nothing answers the clip's request
    // during the block.
    auto [made_pool, worker] =
        pool::StreamPool::make_without_thread(1, wobrix::io::format::platform_decoder());
    pool::StreamPool streams(std::move(made_pool));
    std::shared_ptr<const void> prefix = std::make_shared<wobrix::core::AudioBuffer>(1, 4);
    Processor processor = converted(clip(0, 0, 8, 16, 48000, true), 48000.0f, prefix);
    std::unique_ptr<ProcessorState> state = ProcessorState::new_state(processor);
    // The cast is unchecked and holds only because the state was made from an audio clip's
    // processor. The cursor has to go before the block runs.
    static_cast<corvane::ops::AudioClipState&>(*state).cursor.reset();
    corvane::ops::StreamHost host;
    // Raw pointers into `streams`, which therefore has to outlive the block.
    host.lanes = streams.lanes().data();
    host.lane_count = 1;
    host.claim_words_share = &streams.claim_words_share();
    Ports ports;
    run_block(processor, ports, state.get(), host);
}

TEST(AudioClipDeathTest, StopsWithExactMessage)
{
    std::vector<StopCase> cases = conversion_cases();
    for (StopCase& c : port_cases())
        cases.push_back(std::move(c));
    cases.push_back(
        {"StreamedWithoutCursor", run_streamed_without_cursor, "streamed source pre-allocates its cursor"});
    for (const StopCase& c : cases)
    {
        // All cases share one assertion, so the name is what tells which of them failed.
        SCOPED_TRACE(c.name);
        // The closure runs in a child process: its stop ends only the child, the loop goes on, and
        // nothing it installed or changed carries over to the next case.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace ops_audio_clip_death_test
