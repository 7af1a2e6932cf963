// Every stop of the Filter and Compressor processors with its exact text: broken guarantees of the compiler
// and type checker, never run errors.

#include "corvane/src/ops/compressor.h"
#include "corvane/src/ops/filter.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace ops_filter_compressor_death_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

// One stage run of `op` over four frames with the given views and state.
void run_once(const ops::Operator& op, std::vector<DataRef> inputs, std::vector<DataMut> outputs,
              ProcessorState* state)
{
    // Comes before the processor is made from the operator.
    install_test_engine_kinds();
    Processor processor = processor_of(op, 48000.0f);
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    // The context keeps only a pointer to the host, which therefore has to live until process()
    // returns.
    corvane::ops::RunHost host;
    host.sample_period = 1.0f / 48000.0f;
    context.host = &host;
    // Both ranges cover frames 0 to 4, the full length of the streams the cases pass.
    tarnel::run::ProcessorCtx ctx{inputs, 0, 4, outputs, 0, 4};
    (void)processor.process(ctx, state, context);
}

// Lives at namespace scope so that the uniform views of it stay valid during a run. Its value
// plays no part in the stops.
const std::vector<float> one{1.0f};

// Supplies a complete set of four mono inputs, audio and three parameters, so that only the output
// or the state given by the case can be at fault.
void run_filter(DataMut output, ProcessorState* state)
{
    static const HostStream<float> in(1, 4);
    run_once(ops::Operator(ops::Filter{false}),
             {in.ref(), uniform_ref(one), uniform_ref(one), uniform_ref(one)}, {output}, state);
}

void run_compressor(std::vector<DataMut> outputs, ProcessorState* state)
{
    static const HostStream<float> in(1, 4);
    std::vector<DataRef> inputs{in.ref()};
    // Six parameters after the audio make seven inputs, the last at index 6.
    for (int p = 0; p < 6; ++p)
        inputs.push_back(uniform_ref(one));
    run_once(ops::Operator(ops::Compressor{false}), inputs, std::move(outputs), state);
}

// The callable builds everything it needs itself, so a case can run alone in a child process. The
// message is the plain text, turned into a pattern only when it is checked.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

// Building the table runs none of the stops. The port cases use the first index past the end: a
// Filter has inputs 0 to 3 and one output, a Compressor inputs 0 to 6 and two outputs.
std::vector<StopCase> stop_cases()
{
    return {
        // Filter.
        {"FilterInputPastItsPorts", [] { (void)ops::Operator(ops::Filter{true}).input_port(4); },
         "Filter has no input at index 4"},
        {"FilterOutputPastItsPorts", [] { (void)ops::Operator(ops::Filter{true}).output_port(1); },
         "Filter has no output at index 1"},
        {"FilterWithoutState",
         []
         {
             // The output is a proper stream, which leaves the null state as the only fault.
             HostStream<float> out(1, 4);
             run_filter(out.mut(), nullptr);
         },
         "Filter processor must have state"},
        {"FilterWithAnotherKindsState",
         []
         {
             HostStream<float> out(1, 4);
             // A real state of the wrong kind gets past the null check and reaches the downcast.
             corvane::ops::CompressorState other(48000.0f);
             run_filter(out.mut(), &other);
         },
         "Could not downcast filter state"},
        {"FilterUniformOutput",
         []
         {
             // Holds one value instead of one per frame; the state is of the right kind here, so
             // the output check is what stops.
             HostUniform<float> out({0.0f});
             corvane::ops::FilterState state;
             run_filter(out.mut(), &state);
         },
         "Filter output must be stream-timed"},
        // Compressor.
        {"CompressorInputPastItsPorts", [] { (void)ops::Operator(ops::Compressor{true}).input_port(7); },
         "Compressor has no input at index 7"},
        {"CompressorOutputPastItsPorts", [] { (void)ops::Operator(ops::Compressor{true}).output_port(2); },
         "Compressor has no output at index 2"},
        {"CompressorWithoutState",
         []
         {
             HostStream<float> out(1, 4), reduction(1, 4);
             run_compressor({out.mut(), reduction.mut()}, nullptr);
         },
         "Compressor processor must have state"},
        {"CompressorWithAnotherKindsState",
         []
         {
             HostStream<float> out(1, 4), reduction(1, 4);
             corvane::ops::FilterState other;
             run_compressor({out.mut(), reduction.mut()}, &other);
         },
         "Could not downcast compressor state"},
        {"CompressorUniformOutput",
         []
         {
             HostUniform<float> out({0.0f});
             // The second output is well formed, so the stop comes from the first.
             HostStream<float> reduction(1, 4);
             corvane::ops::CompressorState state(48000.0f);
             run_compressor({out.mut(), reduction.mut()}, &state);
         },
         "Compressor output must be stream-timed"},
        {"CompressorReductionWithoutAChannel",
         []
         {
             // A stream without channels has no place for the one gain reduction value of a frame.
             HostStream<float> out(1, 4), reduction(0, 4);
             corvane::ops::CompressorState state(48000.0f);
             run_compressor({out.mut(), reduction.mut()}, &state);
         },
         "the gain reduction is mono"},
        {"CompressorZeroSettlingTime", [] { (void)corvane::ops::settling_pole(0.0f, 48000.0f); },
         "Settling time must be > 0"},
        {"CompressorSettlingPoleOnTheUnitCircle", [] { (void)corvane::ops::settling_pole(1e9f, 1000.0f); },
         "Pole must be strictly inside the unit circle"},
    };
}

// The DeathTest suffix makes GoogleTest run this suite ahead of ordinary ones.
TEST(FilterCompressorDeathTest, StopsWithExactMessage)
{
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.name);
        // The stop runs in a child process, so the loop goes on to the next case; the pattern is
        // matched against what the child writes to stderr.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace ops_filter_compressor_death_test
