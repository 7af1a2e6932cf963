// Every stop of the Delay, Chorus, Flanger and Tremolo processors with its exact text: the frame's entry and
// output checks in each kind's words, their ports, and the chorus and flanger states that cannot be made.

#include "corvane/src/ops/chorus.h"
#include "corvane/src/ops/flanger.h"
#include "corvane/src/ops/position.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ops_delay_death_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

// One stage run of `op` over four frames: mono audio in, `output` out, every parameter a uniform 1 (F64
// for the position, the kind's last input).
void run_once(const ops::Operator& op, DataMut output, ProcessorState* state)
{
    install_test_engine_kinds();
    static const std::vector<float> one{1.0f};
    static const std::vector<double> position{1.0};
    HostStream<float> in(1, 4);
    std::vector<DataRef> inputs{in.ref()};
    // Delay is the one kind here without a position input, so all its parameters stay F32.
    bool has_position = op.kind() != ops::OperatorKind::delay;
    // Input 0 is the audio, so parameters start at 1. For Chorus with 6 inputs, 1 to 4 get the
    // float and 5, where i + 1 == 6, gets the double.
    for (std::uint64_t i = 1; i < op.input_count(); ++i)
        inputs.push_back(has_position && i + 1 == op.input_count() ? uniform_ref(position)
                                                                   : uniform_ref(one));
    std::vector<DataMut> outputs{output};
    Processor processor = processor_of(op, 48000.0f);
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    // Frames 0 to 4 for both inputs and outputs. The result of the call is thrown away, since the
    // cases expect it to stop before returning.
    tarnel::run::ProcessorCtx ctx{inputs, 0, 4, outputs, 0, 4};
    (void)processor.process(ctx, state, context);
}

// One expected stop: `stop` is called only inside the death test, and `message` is plain text that
// stop_pattern turns into the pattern to match.
struct StopCase
{
    std::string name;
    std::function<void()> stop;
    std::string message;
};

// Builds 25 cases: five for each of the four kinds, then five constructions at rates the chorus or
// flanger state refuses.
std::vector<StopCase> stop_cases()
{
    // `inputs` serves twice: it is the number of ports and so also the first index past them, 4
    // for Delay.
    struct Kind
    {
        ops::Operator op;
        const char* name;  // as the texts spell it
        const char* lower; // in the downcast text
        std::size_t inputs;
    };
    std::vector<StopCase> cases;
    for (const Kind& k : {Kind{ops::Operator(ops::Delay{false}), "Delay", "delay", 4},
                          Kind{ops::Operator(ops::Chorus{false}), "Chorus", "chorus", 6},
                          Kind{ops::Operator(ops::Flanger{false}), "Flanger", "flanger", 7},
                          Kind{ops::Operator(ops::Tremolo{false}), "Tremolo", "tremolo", 4}})
    {
        // Copies for the lambdas to capture by value. They run after this function has returned,
        // when `k` is long gone.
        std::string name = k.name;
        ops::Operator op = k.op;
        std::size_t inputs = k.inputs;
        cases.push_back({name + "PortPastTheInputs", [op, inputs] { (void)op.input_port(inputs); },
                         name + " has no input at index " + std::to_string(inputs)});
        cases.push_back({name + "PortPastTheOutputs", [op] { (void)op.output_port(1); },
                         name + " has no output at index 1"});
        cases.push_back({name + "WithoutState",
                         [op]
                         {
                             HostStream<float> out(1, 4);
                             run_once(op, out.mut(), nullptr);
                         },
                         name + " processor must have state"});
        // PositionState is a real ProcessorState but belongs to none of the four kinds, so the
        // null check passes and the downcast is what stops.
        cases.push_back({name + "StateOfAnotherKind",
                         [op]
                         {
                             HostStream<float> out(1, 4);
                             corvane::ops::PositionState position;
                             run_once(op, out.mut(), &position);
                         },
                         "Could not downcast " + std::string(k.lower) + " state"});
        cases.push_back({name + "UniformOutput",
                         [op]
                         {
                             // Needed here as well as in run_once, because the state is made from
                             // a processor before run_once is called.
                             install_test_engine_kinds();
                             HostUniform<float> out({0.0f});
                             // A state of the right kind gets the call past both state checks,
                             // which leaves the uniform output as the only reason to stop.
                             std::unique_ptr<ProcessorState> state =
                                 ProcessorState::new_state(processor_of(op, 48000.0f));
                             run_once(op, out.mut(), state.get());
                         },
                         name + " output must be stream-timed"});
    }
    struct Construction
    {
        bool flanger;
        float rate;
        const char* error;
    };
    // Finite rates that are too low give InvalidCapacity and one that is too high gives
    // MaxDelayTooLarge. NaN and infinity must be reported as NotFinite, not as either of those.
    for (Construction c :
         {Construction{false, 20.0f, "InvalidCapacity"}, Construction{true, 66.0f, "InvalidCapacity"},
          Construction{false, std::numeric_limits<float>::quiet_NaN(), "NotFinite"},
          Construction{true, std::numeric_limits<float>::infinity(), "NotFinite"},
          Construction{false, 1e20f, "MaxDelayTooLarge"}})
    {
        std::string kind = c.flanger ? "flanger" : "chorus";
        cases.push_back({kind + "At" + std::to_string(c.rate),
                         [c]
                         {
                             // Making the state is the whole case: the constructor itself has to
                             // stop, with no processor or block involved.
                             if (c.flanger)
                                 corvane::ops::FlangerState state(c.rate);
                             else
                                 corvane::ops::ChorusState state(c.rate);
                         },
                         "Failed to construct " + kind + " channel: " + c.error});
    }
    return cases;
}

TEST(DelayKindsDeathTest, StopsWithExactMessage)
{
    // The list is built in the test process, but EXPECT_DEATH runs each `stop` in a child process,
    // so one stop can't end the loop or leave anything behind for the next case.
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace ops_delay_death_test
