// Every stop of the processor frame and of DbToAmp and Position, with its exact text: broken guarantees of
// the compiler and type checker, never run errors.

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/position.h"
#include "corvane/src/ops/run_host.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace ops_ops_death_test
{

using namespace corvane_test;
namespace io = tarnel::run::io;
namespace ops = tarnel::ops;
using tarnel::data_type::DataType;

// One stage run of `op` over one block of `frames` frames with the given views and state.
void run_once(const ops::Operator& op, std::vector<DataRef> inputs, std::vector<DataMut> outputs,
              std::size_t frames, ProcessorState* state = nullptr)
{
    // Installed on each run, not once for the suite: a case runs in a child process, and what a
    // child sets up does not reach the next one.
    install_test_engine_kinds();
    Processor processor = processor_of(op, 48000.0f);
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    // Inputs and outputs cover the same frames, [0, frames), in a single block.
    tarnel::run::ProcessorCtx ctx{inputs, 0, frames, outputs, 0, frames};
    (void)processor.process(ctx, state, context);
}

// Pan over four frames: input 0 and output 0 as given, the pan a uniform value.
void run_pan(DataRef audio, DataMut output, DataRef pan = {})
{
    // A pan of 0 gives the angle (0 + 1) × π / 4, so both sides get the same gain.
    static const std::vector<float> centre{0.0f};
    // A caller that leaves out the pan passes an empty uniform view, which is replaced by the
    // centre. The timing is tested first, so that uniform values are asked only of a uniform view;
    // event pans go through as given and reach the stop under test.
    if (pan.timing() == tarnel::data_type::Timing::uniform && pan.uniform_values()->empty())
        pan = uniform_ref(centre);
    run_once(ops::Operator(ops::Pan{false}), {audio, pan}, {output}, 4);
}

// Position over four frames with uniform inputs, into `output`.
void run_position(DataMut output, ProcessorState* state)
{
    // Both inputs are well-formed f32 uniforms, which leaves the state and the output as the only
    // causes of a stop.
    static const std::vector<float> distance{10.0f};
    static const std::vector<float> head{20.0f};
    run_once(ops::Operator(ops::Position{}), {uniform_ref(distance), uniform_ref(head)}, {output}, 4, state);
}

// Passes no state, and the DbToAmp cases get past that to stops about their views.
void run_db_to_amp(DataRef input, DataMut output)
{
    run_once(ops::Operator(ops::DbToAmp{}), {input}, {output}, 4);
}

// The stop is kept as a callable so that nothing happens while the table is built; it runs only
// inside the death test's child process.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

// The lambdas capture nothing and make their views when called, so the table can be returned
// without dangling references.
std::vector<StopCase> stop_cases()
{
    return {
        // The frame.
        {"PortPastTheInputs", [] { (void)ops::Operator(ops::Pan{true}).input_port(2); },
         "Pan has no input at index 2"},
        {"PortPastTheOutputs", [] { (void)ops::Operator(ops::DbToAmp{}).output_port(1); },
         "DbToAmp has no output at index 1"},
        {"StatefulStageWithoutState",
         []
         {
             // The views are valid; the null state comes from run_once's default argument.
             HostStream<float> in(1, 4), out(1, 4);
             run_once(ops::Operator(ops::Filter{false}), {in.ref()}, {out.mut()}, 4);
         },
         "Filter processor must have state"},
        {"StateOfAnotherKind",
         []
         {
             HostStream<float> in(1, 4), out(1, 4);
             // A real state, but of another stage: it passes the null check and fails at the
             // downcast.
             corvane::ops::PositionState position;
             run_once(ops::Operator(ops::Filter{false}), {in.ref()}, {out.mut()}, 4, &position);
         },
         "Could not downcast filter state"},
        {"ParameterOfAnotherElementType",
         []
         {
             // The audio and output are f32 as required, so the f64 in the message can only be the
             // pan's.
             static const std::vector<double> pan{0.0};
             HostStream<float> in(1, 4), out(2, 4);
             run_pan(in.ref(), out.mut(), uniform_ref(pan));
         },
         "expected f32, got f64"},
        {"ParameterAsEvents",
         []
         {
             // One event at frame 0. Its timing is not uniform, so run_pan leaves it in place.
             Events<float> pan{{0}, Values<float>{0.5f}};
             HostStream<float> in(1, 4), out(2, 4);
             run_pan(in.ref(), out.mut(), pan.view());
         },
         "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view"},
        {"AudioInputAsEvents",
         []
         {
             // The pan is left out and becomes the centre value, so the event-timed audio is the
             // only wrong view.
             Events<float> in{{0}, Values<float>{0.5f}};
             HostStream<float> out(2, 4);
             run_pan(in.view(), out.mut());
         },
         "typecheck-unreachable: channels are a Uniform/Stream concept"},
        {"AudioOutputAsEvents",
         []
         {
             HostStream<float> in(1, 4);
             // Two values wide like a stereo output, so the timing is wrong and not the width.
             EventBuffer<float> out(4, 2);
             run_pan(in.ref(), out.view());
         },
         "typecheck-unreachable: channels are a Uniform/Stream concept"},
        {"AudioOfAnotherElementType",
         []
         {
             HostStream<double> in(1, 4);
             HostStream<float> out(2, 4);
             run_pan(in.ref(), out.mut());
         },
         "expected f32, got f64"},
        {"ChannelPastItsStorage",
         []
         {
             // Two channels of four frames over seven elements: channel 1's last frame lies past them. A cut
             // of such a view stops first, so the channel is read from the view as given.
             static const std::vector<float> values(7, 0.0f);
             // Channel 1's frame 3 falls on element 7, while the last of the seven elements has
             // index 6.
             DataRef audio = DataRef::stream(io::ElementSlice::of(std::span<const float>(values)),
                                             io::StreamDataShape{1, 4, 2, 2});
             (void)corvane::ops::audio_input_channel(audio, 1, 4);
         },
         "channel extends past the end of its backing"},
        {"UniformAudioOutput",
         []
         {
             HostStream<float> in(1, 4);
             // Has a value for each of the two channels, so the width fits and only the timing is
             // refused.
             HostUniform<float> out({0.0f, 0.0f});
             run_pan(in.ref(), out.mut());
         },
         "Pan output must be stream-timed"},
        {"NewStateOfAStatelessKind",
         [] { (void)ProcessorState::new_state(processor_of(ops::Operator(ops::Pan{false}), 48000.0f)); },
         "ProcessorState::new_state called without an override on a stage that owns a state slot; override "
         "new_state on this processor"},
        {"RunWithoutHost",
         []
         {
             // No host is ever set on this context, unlike in a real run.
             tarnel::run::Arena arena(64);
             tarnel::run::RunContext context(arena, 0, 0);
             (void)corvane::ops::run_host(context);
         },
         "a native processor runs without the runner's host"},
        // DbToAmp.
        {"DbToAmpDenseIntoEvents",
         []
         {
             // The input is dense, so the stage asks the output for a flat slice, which an event
             // buffer cannot give.
             HostStream<float> in(1, 4);
             EventBuffer<float> out(4, 1);
             run_db_to_amp(in.ref(), out.view());
         },
         "typecheck-unreachable: Event has no flat mutable slice view"},
        {"DbToAmpOutputOfAnotherElementType",
         []
         {
             // Only the output is f64 here; the next case swaps the sides and expects the same
             // text.
             HostStream<float> in(1, 4);
             HostStream<double> out(1, 4);
             run_db_to_amp(in.ref(), out.mut());
         },
         "expected f32, got f64"},
        {"DbToAmpInputOfAnotherElementType",
         []
         {
             HostStream<double> in(1, 4);
             HostStream<float> out(1, 4);
             run_db_to_amp(in.ref(), out.mut());
         },
         "expected f32, got f64"},
        {"DbToAmpStructuredEvents",
         []
         {
             // Two fields, even of the same type, still leave the event without a single element
             // type.
             static const std::vector<DataType> fields{DataType::primitive(PrimitiveType::f32),
                                                       DataType::primitive(PrimitiveType::f32)};
             // The output is a proper event buffer, so the structured input is what stops the run.
             EventBuffer<float> out(4, 1);
             run_db_to_amp(DataRef::event(io::EventDataRef::declared(fields)), out.view());
         },
         "typecheck-unreachable: a structured event has no single element type"},
        {"DbToAmpEventsOfAnotherElementType",
         []
         {
             // Both sides are event-timed, which gets past the timing checks to the element type.
             Events<double> in{{0}, Values<double>{0.5}};
             EventBuffer<float> out(4, 1);
             run_db_to_amp(in.view(), out.view());
         },
         "expected f32, got f64"},
        {"DbToAmpEventsIntoDenseOutput",
         []
         {
             // The reverse of DbToAmpDenseIntoEvents: an event input makes the stage ask the
             // output for events, so the text differs from that case.
             Events<float> in{{0}, Values<float>{0.5f}};
             HostStream<float> out(1, 4);
             run_db_to_amp(in.view(), out.mut());
         },
         "expected an event-timed port"},
        {"DbToAmpEventWidthMismatch",
         []
         {
             // One event with two values is a row of width 2, while the output's rows are 1 wide.
             Events<float> in{{0}, Values<float>{0.5f, 1.0f}, 2};
             EventBuffer<float> out(4, 1);
             run_db_to_amp(in.view(), out.view());
         },
         "extend_mapped: a source of width 2 for a payload of width 1"},
        // Position.
        {"PositionWithoutState",
         []
         {
             // The output is f64, the type Position writes, so the missing state is the only
             // fault.
             HostStream<double> out(1, 4);
             run_position(out.mut(), nullptr);
         },
         "Position must have state"},
        {"PositionStateOfAnotherKind",
         []
         {
             HostStream<double> out(1, 4);
             // Another kind of state, though its f64 type and width of 1 match the output.
             tarnel::run::LatchState latch(PrimitiveType::f64, 1);
             run_position(out.mut(), &latch);
         },
         "Could not downcast Position state"},
        {"PositionIntoEvents",
         []
         {
             // With a state of the right kind the run gets as far as the output view.
             corvane::ops::PositionState state;
             EventBuffer<double> out(4, 1);
             run_position(out.view(), &state);
         },
         "typecheck-unreachable: Event has no flat mutable slice view"},
        {"PositionOutputOfAnotherElementType",
         []
         {
             // Here f64 is expected and f32 refused, the other way round from the Pan and DbToAmp
             // cases.
             corvane::ops::PositionState state;
             HostStream<float> out(1, 4);
             run_position(out.mut(), &state);
         },
         "expected f64, got f32"},
    };
}

TEST(OpsDeathTest, StopsWithExactMessage)
{
    // The loop keeps the returned table alive until it ends, so the references into it stay valid.
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH matches a regular expression against the child's error output, hence
        // stop_pattern around the plain text. A failed case does not keep the later ones from
        // running.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace ops_ops_death_test
