// Every stop of the ActivityDetector, NoteActivityMeter and SubtractiveOperator processors with its exact
// text: broken guarantees of the compiler and type checker, never run errors.

#include "corvane/src/ops/activity_detector.h"
#include "corvane/src/ops/note_activity_meter.h"
#include "corvane/src/ops/subtractive.h"
#include "corvane/tests/ops/harness.h"
#include "corvane/tests/ops/note_events.h"

#include <gtest/gtest.h>

#include <functional>

namespace ops_meters_synth_death_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

// One stage run of `processor` over four frames with the given views and state.
void run_once(const Processor& processor, std::vector<DataRef> inputs, std::vector<DataMut> outputs,
              ProcessorState* state)
{
    // The table has to be in place before process(): without it an engine kind stops with a "not
    // built yet" message, which would not match the text a case expects.
    install_test_engine_kinds();
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    corvane::ops::RunHost host;
    host.sample_period = 1.0f / 48000.0f;
    context.host = &host;
    // The state comes straight from the caller, where ProcessorRun would create a matching one.
    // That is what lets a case pass null or another kind's state. The four frames match the length
    // of the stream views used below.
    tarnel::run::ProcessorCtx ctx{inputs, 0, 4, outputs, 0, 4};
    (void)processor.process(ctx, state, context);
}

Processor detector()
{
    return processor_of(ops::Operator(ops::ActivityDetector{-60.0f, 0.15f, 1}), 48000.0f);
}
Processor meter()
{
    return processor_of(ops::Operator(ops::NoteActivityMeter{}), 48000.0f);
}
// The defaults make a valid synth. The cases at the end of the synth table set one of the two to
// zero and leave the other usable, so each reaches its own stop.
Processor synth(std::uint64_t voices = 16, std::uint64_t max_block = 64)
{
    return processor_of(ops::Operator(ops::SubtractiveOperator{voices}), 48000.0f, max_block);
}

DataMut bool_output(bool* values, std::size_t count)
{
    // Built from a plain pointer because std::vector<bool> packs its elements and cannot be viewed
    // as a span of bool. The view is uniform, so `count` is the number of channels, and `values`
    // must outlive it.
    return DataMut::uniform(tarnel::run::io::ElementSliceMut::of(std::span<bool>(values, count)));
}

void run_detector(DataRef input, DataMut output, ProcessorState* state)
{
    run_once(detector(), {input}, {output}, state);
}

void run_meter(DataRef input, DataMut output, ProcessorState* state)
{
    run_once(meter(), {input}, {output}, state);
}

// The synth with the given notes input, output and cutoff; every other parameter a uniform value.
void run_synth(DataRef notes, DataMut output, ProcessorState* state, DataRef cutoff)
{
    // Static, so the views made from it stay valid for the whole run. uniform_ref does not keep
    // the values alive and refuses temporaries.
    static const std::vector<float> one{1.0f};
    std::vector<DataRef> inputs{notes};
    // Notes are input 0 and this loop adds inputs 1 to 15, sixteen in all, with the cutoff at
    // index 9. The order must follow the operator's ports, whose first invalid index is 16.
    for (std::size_t p = 1; p < 16; ++p)
        inputs.push_back(p == 9 ? cutoff : uniform_ref(one));
    run_once(synth(), inputs, {output}, state);
}
void run_synth(DataRef notes, DataMut output, ProcessorState* state)
{
    // A uniform cutoff for the cases that test something other than the parameters, so they do not
    // stop on the cutoff first.
    static const std::vector<float> cutoff{1000.0f};
    run_synth(notes, output, state, uniform_ref(cutoff));
}

// Shared by many cases as a plain f32 stream: a valid input for the detector, and a wrong one for
// the meter and the synth, which expect structured events.
const HostStream<float> mono_in(1, 4);

struct StopCase
{
    const char* name;
    // Nothing runs while the tables are built. Each callable makes its own views and state when
    // called inside the death test, so its locals live through the stop.
    std::function<void()> stop;
    std::string message;
};

std::vector<StopCase> detector_cases()
{
    // In each case one guarantee is broken and the rest is kept valid where possible, because an
    // earlier check would stop with different text.
    return {
        {"DetectorInputPastItsPorts",
         [] {
             (void)ops::Operator(ops::ActivityDetector{-60.0f, 0.15f, 2}).input_port(1);
         },
         "ActivityDetector has no input at index 1"},
        {"DetectorOutputPastItsPorts",
         [] {
             (void)ops::Operator(ops::ActivityDetector{-60.0f, 0.15f, 2}).output_port(3);
         },
         "ActivityDetector has no output at index 3"},
        {"DetectorWithoutState",
         []
         {
             bool active = false;
             run_detector(mono_in.ref(), bool_output(&active, 1), nullptr);
         },
         "ActivityDetector processor must have state"},
        {"DetectorWithAnotherKindsState",
         []
         {
             bool active = false;
             // A real state object of the wrong type, so it passes the null check and fails at the
             // downcast.
             corvane::ops::NoteActivityState other;
             run_detector(mono_in.ref(), bool_output(&active, 1), &other);
         },
         "Could not downcast activity detector state"},
        {"DetectorInputOfAnotherType",
         []
         {
             bool active = false;
             HostStream<double> in(1, 4);
             // The state is valid, which takes the run past the state checks to the f64 input. Its
             // first argument is the hold in samples, here 10; the zero-hold case below passes 0.
             corvane::ops::ActivityDetectorState state(10, 64, -60.0f, 1);
             run_detector(in.ref(), bool_output(&active, 1), &state);
         },
         "expected f32, got f64"},
        {"DetectorStreamOutput",
         []
         {
             // The element type is wrong here as well as the timing. The expected text names the
             // shape, so the scalar check has to come before the type check.
             HostStream<std::int32_t> out(1, 4);
             corvane::ops::ActivityDetectorState state(10, 64, -60.0f, 1);
             run_detector(mono_in.ref(), out.mut(), &state);
         },
         "DataMut is not a scalar"},
        {"DetectorOutputOfAnotherType",
         []
         {
             // One uniform value has the right shape, so this case gets past the scalar check and
             // stops on i32 where bool is expected.
             HostUniform<std::int32_t> out({0});
             corvane::ops::ActivityDetectorState state(10, 64, -60.0f, 1);
             run_detector(mono_in.ref(), out.mut(), &state);
         },
         "expected bool, got i32"},
        {"DetectorTwoChannelOutput",
         []
         {
             // Two uniform values are two channels. The type and timing are right, leaving the
             // channel count as the fault that stops the run.
             bool active[2] = {false, false};
             corvane::ops::ActivityDetectorState state(10, 64, -60.0f, 1);
             run_detector(mono_in.ref(), bool_output(active, 2), &state);
         },
         "scalar_mut() requires single-channel data; dispatch on shape with as_piecewise_mut, or write one "
         "channel with channel_mut()"},
        {"DetectorZeroHold", [] { corvane::ops::ActivityDetectorState state(0, 64, -60.0f, 1); },
         "hold must be > 0 samples"},
        {"DetectorStateOfAnotherKind",
         [] {
             (void)corvane::ops::new_activity_detector_state(
                 processor_of(ops::Operator(ops::Pan{false}), 48e3f));
         },
         "ActivityDetector runs another kind's processor"},
    };
}

std::vector<StopCase> meter_cases()
{
    return {
        {"MeterInputPastItsPorts", [] { (void)ops::Operator(ops::NoteActivityMeter{}).input_port(1); },
         "NoteActivityMeter has no input at index 1"},
        {"MeterOutputPastItsPorts", [] { (void)ops::Operator(ops::NoteActivityMeter{}).output_port(1); },
         "NoteActivityMeter has no output at index 1"},
        {"MeterWithoutState",
         []
         {
             // An empty event list is still a structured event view, so the input is valid and the
             // missing state is what stops the run.
             NoteEvents notes({});
             // A uniform view with 260 channels of i32. The other meter cases keep this width, so
             // that the channel count does not become the reason for a stop.
             HostUniform<std::int32_t> out(std::vector<std::int32_t>(260));
             run_meter(notes.ref(), out.mut(), nullptr);
         },
         "NoteActivityMeter processor must have state"},
        {"MeterWithAnotherKindsState",
         []
         {
             NoteEvents notes({});
             HostUniform<std::int32_t> out(std::vector<std::int32_t>(260));
             corvane::ops::ActivityDetectorState other(10, 64, -60.0f, 1);
             run_meter(notes.ref(), out.mut(), &other);
         },
         "Could not downcast note activity state"},
        {"MeterStreamInput",
         []
         {
             HostUniform<std::int32_t> out(std::vector<std::int32_t>(260));
             corvane::ops::NoteActivityState state;
             run_meter(mono_in.ref(), out.mut(), &state);
         },
         "note activity input is a structured event"},
        {"MeterAtomEventInput",
         []
         {
             // These are events, but their values are plain integers without fields. The meter
             // refuses them with the same text as a stream, since it needs events that are also
             // structured.
             Events<std::int32_t> atoms{{1}, Values<std::int32_t>{60}};
             HostUniform<std::int32_t> out(std::vector<std::int32_t>(260));
             corvane::ops::NoteActivityState state;
             run_meter(atoms.view(), out.mut(), &state);
         },
         "note activity input is a structured event"},
        {"MeterStreamOutput",
         []
         {
             NoteEvents notes({});
             // Type and channel count match the uniform outputs used above; the stream timing is
             // the one difference.
             HostStream<std::int32_t> out(260, 4);
             corvane::ops::NoteActivityState state;
             run_meter(notes.ref(), out.mut(), &state);
         },
         "note activity output is uniform"},
        {"MeterOutputOfAnotherType",
         []
         {
             NoteEvents notes({});
             // Uniform and 260 channels wide again, so the run gets as far as comparing f32 with
             // the expected i32.
             HostUniform<float> out(std::vector<float>(260));
             corvane::ops::NoteActivityState state;
             run_meter(notes.ref(), out.mut(), &state);
         },
         "expected i32, got f32"},
    };
}

std::vector<StopCase> synth_cases()
{
    return {
        {"SynthInputPastItsPorts", [] { (void)ops::Operator(ops::SubtractiveOperator{16}).input_port(16); },
         "SubtractiveOperator has no input at index 16"},
        {"SynthOutputPastItsPorts", [] { (void)ops::Operator(ops::SubtractiveOperator{16}).output_port(1); },
         "SubtractiveOperator has no output at index 1"},
        {"SynthWithoutState",
         []
         {
             NoteEvents notes({});
             HostStream<float> out(1, 4);
             run_synth(notes.ref(), out.mut(), nullptr);
         },
         "subtractive processor must have state"},
        {"SynthWithAnotherKindsState",
         []
         {
             NoteEvents notes({});
             HostStream<float> out(1, 4);
             corvane::ops::NoteActivityState other;
             run_synth(notes.ref(), out.mut(), &other);
         },
         "could not downcast subtractive state"},
        {"SynthStreamInput",
         []
         {
             HostStream<float> out(1, 4);
             // The block length of 64 agrees with the default of synth(), and the rate with the
             // 48000 Hz that processor was made for.
             corvane::ops::SubtractiveState state(64, 2, 48000.0f);
             run_synth(mono_in.ref(), out.mut(), &state);
         },
         "subtractive event input is a structured event"},
        {"SynthUniformOutput",
         []
         {
             NoteEvents notes({});
             // A single f32 value has the right type and channel count but no frames, so it cannot
             // hold audio.
             HostUniform<float> out({0.0f});
             corvane::ops::SubtractiveState state(64, 2, 48000.0f);
             run_synth(notes.ref(), out.mut(), &state);
         },
         "SubtractiveOperator output must be stream-timed"},
        {"SynthStereoOutput",
         []
         {
             NoteEvents notes({});
             // Stereo frames are interleaved, so the samples of one channel are two elements apart
             // and cannot be written as one contiguous run.
             HostStream<float> out(2, 4);
             corvane::ops::SubtractiveState state(64, 2, 48000.0f);
             run_synth(notes.ref(), out.mut(), &state);
         },
         "subtractive mono output is contiguous"},
        {"SynthParameterInStridedFrames",
         []
         {
             NoteEvents notes({});
             HostStream<float> out(1, 4);
             // Two interleaved channels put successive cutoff values two elements apart. The value
             // 1000 is the same as in the uniform default, so the layout is what differs from a
             // working call.
             HostStream<float> cutoff(2, 4, 1000.0f);
             corvane::ops::SubtractiveState state(64, 2, 48000.0f);
             run_synth(notes.ref(), out.mut(), &state, cutoff.ref());
         },
         "a per-frame synth parameter is contiguous"},
        {"SynthStateOfAnotherKind",
         []
         { (void)corvane::ops::new_subtractive_state(processor_of(ops::Operator(ops::Pan{false}), 48e3f)); },
         "SubtractiveOperator runs another kind's processor"},
        {"SynthWithoutVoices",
         []
         {
             // run_once() installs the table for the other cases. This one creates a state
             // directly, so it has to install the table itself first.
             install_test_engine_kinds();
             (void)ProcessorState::new_state(synth(0));
         },
         "a Poly needs at least one voice"},
        {"SynthWithoutBlockLength",
         []
         {
             // Sixteen voices are valid here; the zero is the maximum block length, which reaches
             // the processor through the engine context in processor_of().
             install_test_engine_kinds();
             (void)ProcessorState::new_state(synth(16, 0));
         },
         "a Poly needs a non-zero max_block_len"},
    };
}

TEST(MetersSynthDeathTest, StopsWithExactMessage)
{
    for (auto cases : {detector_cases(), meter_cases(), synth_cases()})
        for (const StopCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Each stop ends a child process, so the loop goes on to the next case in the parent.
            // Some messages contain parentheses, which a regular expression would treat as
            // grouping, so the text goes through stop_pattern() instead of being used raw.
            EXPECT_DEATH(c.stop(), stop_pattern(c.message));
        }
}

} // namespace ops_meters_synth_death_test
