// Every stop of the runner's construction, its commands and its audio side, with its exact text: broken
// guarantees of the audio loop and the runtime, never bad input.

#include "corvane/tests/run/runner_fixture.h"

#include "base/testing/stop_pattern.h"
#include "corvane/src/run/messages.h"
#include "tarnel/src/program/program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace corvane::run::testing
{
namespace run_run_death_test
{

using vessik_testing::stop_pattern;

// Keeps only the pool from the returned pair; the other half is destroyed on return.
StreamPool pool_of(std::size_t lanes)
{
    return StreamPool::make_without_thread(lanes, wobrix::io::format::platform_decoder()).first;
}

// The stop is held as a callable, so building the table triggers nothing; it runs only inside the
// death test.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

std::vector<StopCase> stop_cases()
{
    return {
        {"no event room", [] { (void)RunnerAudioLoop::create(48'000, small_config(), 0, pool_of(2)); },
         "an audio loop needs event room to count dropped updates in"},
        {"an update ring past 64 bits",
         [] { (void)RunnerAudioLoop::create(48'000, small_config(std::uint64_t{1} << 62), 512, pool_of(2)); },
         "the update queue's size was checked with update_ring_capacity"},
        {"a link with less lifecycle room than slots",
         []
         {
             // Lifecycle room 15 against 16 voice slots is the nearest miss, and both numbers
             // appear in the expected text.
             auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
             (void)Runner::create(48'000, small_config(16), UpdateLink{counter, 15}, pool_of(2));
         },
         "the update link keeps lifecycle room for as many voices as the runner has slots: lifecycle room "
         "15, "
         "voice slots 16"},
        {"a pool of other lanes",
         [] { (void)Runner::create(48'000, small_config(4, 2), std::nullopt, pool_of(3)); },
         "the stream pool has as many lanes as the runner is configured for"},
        {"an instant at rate 0", [] { (void)RunnerAudioLoop::instant_ahead(BlockTiming{}, 1); },
         "the audio loop runs at a positive rate"},
        {"an instant past 64-bit seconds",
         []
         {
             // 48 frames at 48000 Hz are 1,000,000 ns. Added to 999,999,999 ns they pass a full
             // second, and that carry no longer fits in the seconds, already at their maximum.
             BlockTiming timing;
             timing.playback_seconds = std::numeric_limits<std::uint64_t>::max();
             timing.playback_nanoseconds = 999'999'999;
             timing.rate = 48'000;
             (void)RunnerAudioLoop::instant_ahead(timing, 48);
         },
         "a stream instant a block ahead is representable"},
        {"a parameter index past the program's parameters",
         []
         {
             RunnerFixture fixture;
             auto program = std::const_pointer_cast<tarnel::program::Program>(make_program(1));
             // Parameter 8 is mapped to index 1, but the swap below supplies a single value, so 0
             // is the only valid index. The program must be changed before it is handed to the
             // runner.
             program->parameter_indices[tarnel::program::ParamId{8}] = 1;
             SwapProgram swap;
             swap.program = RunnerProgram{program, {AtomValue::f32(0.5f)}};
             swap.program_id = 1;
             // The swap goes first, so that setting parameter 8 is looked up in this program.
             fixture.send_and_drain(swap_command(std::move(swap)));
             fixture.send_and_drain(voice_command(voice_commands::SetParam{AtomValue::f32(1.0f), 8}));
         },
         "a program parameter index lies within the program's parameters"},
        {"a 65th queued note event",
         []
         {
             VoiceSlot slot = new_voice_slot(0);
             // Note 1 must be held, so that releasing it at the end has a note to queue an event
             // for.
             slot.held_notes.push({1, 60.0f}, "held");
             // Notes 100 to 163 are exactly 64 events and fill the queue; the release of note 1
             // then brings the 65th. The text passed here differs from the expected one, so a stop
             // during the filling would not pass the test.
             for (std::uint32_t note = 100; note < 164; ++note)
                 slot.events.push({note_off_event, note, 60.0f, 0.0f}, "queued");
             slot.note_off(1);
         },
         "a voice queues at most 64 note events between two buffers"},
        {"a 33rd held note",
         []
         {
             // Notes 0 to 31 fill the 32 places, and the push of note 32 is the one that stops.
             VoiceSlot slot = new_voice_slot(0);
             for (std::uint32_t note = 0; note < 33; ++note)
                 slot.held_notes.push({note, 60.0f}, messages::held_notes);
         },
         "a preview voice holds at most 32 notes"},
        {"a full retire backlog",
         []
         {
             // The ring has room for one value and its receiving end is dropped at once, so
             // nothing is ever taken out. Later values go to the backlog, which is full by the
             // third.
             RetireSink sink(wobrix::core::make_spsc_ring<RetiredValue>(1).first);
             for (int i = 0; i < 3; ++i)
                 sink.retire(retired::UsedOverrides{});
         },
         "retired values fit the retire ring and its backlog"},
    };
}

TEST(RunDeathTest, StopsWithExactMessage)
{
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.name);
        // Each stop runs in a child process, so the state it breaks doesn't reach the next case.
        // `EXPECT_DEATH` matches a pattern against the child's error output, hence `stop_pattern`
        // around the plain text.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace run_run_death_test
} // namespace corvane::run::testing
