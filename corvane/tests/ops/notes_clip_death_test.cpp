// Every stop of the notes clip with its exact text: broken guarantees of the compiler and the run machine,
// never bad input.

#include "corvane/src/ops/position.h"
#include "corvane/tests/ops/notes_clip_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane_test
{
namespace ops_notes_clip_death_test
{

// One frame of a notes clip with `notes_output` as its notes view and `state` as its state.
void run_notes(DataMut notes_output, ProcessorState* state)
{
    // One channel and one frame each, in the order the stage reads them below: body distance,
    // tempo, key. The inputs are well formed, so only the state or the notes output a case passes
    // in can cause the stop.
    HostStream<float> body(1, 1), tempo(1, 1, 120.0f), tail(1, 1);
    HostStream<std::int64_t> key(1, 1);
    ActiveFlag active;
    HostUniform<float> playhead({0.0f, 0.0f});
    std::vector<DataRef> inputs{body.ref(), tempo.ref(), key.ref()};
    std::vector<DataMut> outputs{tail.mut(), active.mut(), notes_output, playhead.mut()};
    tarnel::run::Arena arena(1 << 12);
    tarnel::run::RunContext context(arena, 4, 4);
    // The context holds a bare pointer to the host, so the host has to live until the call
    // returns.
    corvane::ops::RunHost host;
    context.host = &host;
    tarnel::run::ProcessorCtx ctx{inputs, 0, 1, outputs, 0, 1};
    (void)corvane::ops::process_notes_clip(notes_processor({}, {}, 48000.0f), ctx, state, context);
}

TEST(NotesClipDeathTest, StopsWithExactMessage)
{
    // A death test's child either forks from this process or reruns the test up to its statement,
    // so the kinds are installed there too.
    install_test_engine_kinds();
    struct StopCase
    {
        const char* name;
        std::function<void()> stop;
        std::string message;
    };
    const std::vector<StopCase> cases{
        {"no state",
         []
         {
             // This output is as wrong as the one in the last case, so the expected text also pins
             // the order: state is checked before the notes output.
             HostStream<float> notes(1, 1);
             run_notes(notes.mut(), nullptr);
         },
         "Notes processor must have state"},
        {"another kind's state",
         []
         {
             HostStream<float> notes(1, 1);
             // Converts to ProcessorState* like the right state would, so the mismatch shows only
             // at the downcast.
             corvane::ops::PositionState other;
             run_notes(notes.mut(), &other);
         },
         "Could not downcast state for ClipCoreProcessor::run()"},
        {"a notes output that is not a structured event",
         []
         {
             HostStream<float> notes(1, 1);
             // The temporary processor lives until the end of this declaration, long enough for
             // the constructor to read its Notes alternative.
             corvane::ops::NotesClipState state(
                 *notes_processor({}, {}, 48000.0f).get_if<tarnel::run::processors::Notes>());
             run_notes(notes.mut(), &state);
         },
         "notes core output is a structured event"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace ops_notes_clip_death_test
} // namespace corvane_test
