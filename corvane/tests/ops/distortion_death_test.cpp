// Every stop of the Distortion and Bitcrusher processors with its exact text: broken guarantees of the
// compiler, the engine-kind table and the DC blocker's engine rate, never run errors.

#include "corvane/src/ops/bitcrusher.h"
#include "corvane/src/ops/distortion.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace ops_distortion_death_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

// One block of four frames of `processor` over mono audio, every parameter a uniform value, into `output`.
void run_once(const Processor& processor, ProcessorState* state, DataMut output, std::size_t parameters)
{
    static const std::vector<float> one{1.0f};
    HostStream<float> audio(1, 4, 0.5f);
    std::vector<DataRef> inputs{audio.ref()};
    // `parameters` leaves out the audio: 5 for Distortion and 3 for Bitcrusher, one less than each
    // kind's number of inputs.
    for (std::size_t i = 0; i < parameters; ++i)
        inputs.push_back(uniform_ref(one));
    std::vector<DataMut> outputs{output};
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    // Frames 0 to 4 on both sides. `state` is passed on as it comes, null included, because the
    // stage's own checks are what is being tested.
    tarnel::run::ProcessorCtx ctx{inputs, 0, 4, outputs, 0, 4};
    (void)processor.process(ctx, state, context);
}

// Takes the rate because three of the cases stop on it; the others use 48000, where a 10 Hz corner
// is well inside the allowed range.
void run_distortion(float rate, ProcessorState* state, DataMut output)
{
    install_test_engine_kinds();
    run_once(processor_of(ops::Operator(ops::Distortion{false}), rate), state, output, 5);
}

// The rate is fixed, since none of the Bitcrusher cases depends on it.
void run_bitcrusher(ProcessorState* state, DataMut output)
{
    install_test_engine_kinds();
    run_once(processor_of(ops::Operator(ops::Bitcrusher{false}), 48000.0f), state, output, 3);
}

// The Distortion at `rate` with a fresh state: the first block makes the channel's DC blocker.
void make_distortion_channel(float rate)
{
    // The state is made without a rate, so a bad one can't show until the block runs. At 20 Hz the
    // normalized corner is 10 / 20 = 0.5, just outside the open range; at 10 Hz it is 1.
    corvane::ops::DistortionState state;
    HostStream<float> out(1, 4);
    run_distortion(rate, &state, out.mut());
}

// `stop` runs the faulty call and `message` is the plain text expected from it; `name` only labels
// a failure.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

// The lambdas capture nothing. Each makes its own state and buffers, which therefore live until
// the call inside it stops.
std::vector<StopCase> stop_cases()
{
    return {
        // Distortion.
        {"DistortionInputPastThePorts", [] { (void)ops::Operator(ops::Distortion{true}).input_port(6); },
         "Distortion has no input at index 6"},
        {"DistortionOutputPastThePorts", [] { (void)ops::Operator(ops::Distortion{false}).output_port(1); },
         "Distortion has no output at index 1"},
        {"DistortionWithoutState",
         []
         {
             HostStream<float> out(1, 4);
             run_distortion(48000.0f, nullptr, out.mut());
         },
         "Distortion processor must have state"},
        {"DistortionWithAnotherKindsState",
         []
         {
             // The two kinds lend each other their states: a real state of the wrong type passes
             // the null check and fails at the downcast.
             corvane::ops::BitcrusherState state;
             HostStream<float> out(1, 4);
             run_distortion(48000.0f, &state, out.mut());
         },
         "Could not downcast distortion state"},
        {"DistortionUniformOutput",
         []
         {
             // The state is the right one, so the stop can only come from the output not being a
             // stream.
             corvane::ops::DistortionState state;
             HostUniform<float> out({0.0f});
             run_distortion(48000.0f, &state, out.mut());
         },
         "Distortion output must be stream-timed"},
        // 10 Hz reaches the Nyquist frequency at an engine rate of 20 Hz.
        {"DistortionAtTwentyHertz", [] { make_distortion_channel(20.0f); },
         "Normalized cutoff must be in (0, 0.5)"},
        {"DistortionAtTenHertz", [] { make_distortion_channel(10.0f); },
         "Normalized cutoff must be in (0, 0.5)"},
        // A corner so far below the rate that exp(-2π fc) rounds to 1.
        {"DistortionPoleRoundsToOne", [] { make_distortion_channel(1e21f); },
         "DC blocker pole must be in [0, 1)"},
        {"DistortionGivenAnotherKindsProcessor",
         []
         {
             // Calls the stage function directly, because run_distortion can only pair it with a
             // Distortion. The state matches, so the processor's kind is the one thing wrong. No
             // parameters are given and one buffer is both input and output, so the kind has to be
             // checked before the parameters are read.
             corvane::ops::DistortionState state;
             HostStream<float> audio(1, 4);
             std::vector<DataRef> inputs{audio.ref()};
             std::vector<DataMut> outputs{audio.mut()};
             tarnel::run::Arena arena(64);
             tarnel::run::RunContext context(arena, 1, 1);
             tarnel::run::ProcessorCtx ctx{inputs, 0, 4, outputs, 0, 4};
             (void)corvane::ops::process_distortion(
                 processor_of(ops::Operator(ops::Bitcrusher{false}), 48000.0f), ctx, &state, context);
         },
         "Distortion runs another kind's processor"},
        // Bitcrusher.
        {"BitcrusherInputPastThePorts", [] { (void)ops::Operator(ops::Bitcrusher{false}).input_port(4); },
         "Bitcrusher has no input at index 4"},
        {"BitcrusherOutputPastThePorts", [] { (void)ops::Operator(ops::Bitcrusher{true}).output_port(1); },
         "Bitcrusher has no output at index 1"},
        {"BitcrusherWithoutState",
         []
         {
             // The output is a valid stream here, which leaves the null state as the only fault.
             HostStream<float> out(1, 4);
             run_bitcrusher(nullptr, out.mut());
         },
         "Bitcrusher processor must have state"},
        {"BitcrusherWithAnotherKindsState",
         []
         {
             corvane::ops::DistortionState state;
             HostStream<float> out(1, 4);
             run_bitcrusher(&state, out.mut());
         },
         "Could not downcast bitcrusher state"},
        {"BitcrusherUniformOutput",
         []
         {
             // As with Distortion, a matching state lets the call reach the output check.
             corvane::ops::BitcrusherState state;
             HostUniform<float> out({0.0f});
             run_bitcrusher(&state, out.mut());
         },
         "Bitcrusher output must be stream-timed"},
        {"BitcrusherGivenAnotherKindsProcessor",
         []
         {
             // The mirror of the Distortion case: a Bitcrusher state and stage function given a
             // Distortion processor, again with audio as the only input.
             corvane::ops::BitcrusherState state;
             HostStream<float> audio(1, 4);
             std::vector<DataRef> inputs{audio.ref()};
             std::vector<DataMut> outputs{audio.mut()};
             tarnel::run::Arena arena(64);
             tarnel::run::RunContext context(arena, 1, 1);
             tarnel::run::ProcessorCtx ctx{inputs, 0, 4, outputs, 0, 4};
             (void)corvane::ops::process_bitcrusher(
                 processor_of(ops::Operator(ops::Distortion{false}), 48000.0f), ctx, &state, context);
         },
         "Bitcrusher runs another kind's processor"},
    };
}

TEST(DistortionBitcrusherDeathTest, StopsWithExactMessage)
{
    // Each stop ends a child process, not this one, so all the cases run even if one of them
    // fails.
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace ops_distortion_death_test
