// Applying the control ring's commands: batches, program swaps with kept voices, starts with their credit and
// program check, parameters, gain, preview notes, the stand-in instrument and stream resolvers. Every drain
// runs as the audio thread does, without allocating or freeing.

#include "corvane/tests/run/runner_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvane::run::testing
{
namespace run_runner_commands_test
{

using Texts = std::vector<std::string>;
using namespace voice_commands;

// A fixture that has swapped in program 1 (generation 1) with four pipelines and taken the swap report.
class RunnerCommands : public ::testing::Test
{
protected:
    // Pushes commands through the runner's control ring, drains them as a buffer would, and
    // compares the texts of the update records and retired values with the expected sequences.
    // Before each test, program 1 is held and both output rings have been emptied, so a test sees
    // just what its own commands caused. Serials count accepted starts from 1 and the first starts
    // fill the slots from index 0, which is why tests name voices and slots by literal numbers.
    // Taking updates gives no credit back, so a test that needs an ended voice's room must add
    // that credit itself.
    void SetUp() override
    {
        fixture.send_and_drain(swap_command(std::nullopt, 1, 1));
        // A fatal failure here makes gtest skip the test body, so no test runs against a runner
        // that holds no program.
        ASSERT_EQ(describe(fixture.take_updates()), Texts{"swapped 1 counted"});
        fixture.take_retired();
    }

    // gtest builds a new object for each test, so rings, slots and the serial count start afresh
    // every time.
    RunnerFixture fixture;
};

TEST_F(RunnerCommands, NestedBatchesStartAVoiceAndRetireBothListsAndTheOverrides)
{
    // The start sits in a batch of one, which sits in a second batch, which is sent inside a third
    // wrapper built by the last call. Two of these lists come back as batches because the
    // innermost command list and the one around it are the only two made.
    std::vector<RunnerCommand> inner;
    inner.push_back(start_command(2, 1, 5, {{0, AtomValue::i32(3)}}));
    std::vector<RunnerCommand> outer;
    outer.push_back(batch_command(std::move(inner)));
    fixture.send_and_drain(batch_command(std::move(outer)));

    EXPECT_EQ(describe(fixture.take_updates()), Texts{"started 1 p2 k5"});
    // Lists come back from the inside out: the start's overrides first, then the inner batch, then
    // the outer one. Each owns heap memory that the drain may not free. The extra parentheses keep
    // the commas between the braces from splitting the macro's arguments.
    EXPECT_EQ(retired_kinds(fixture.take_retired()), (Texts{"overrides", "batch", "batch"}));
    ASSERT_NE(fixture.voice(1), nullptr);
    EXPECT_EQ(fixture.runner().playing_voices(), 1u);
}

TEST_F(RunnerCommands, SwapFromAnotherProgramEndsEveryVoiceThenReportsKeptNoVoiceAndTheSwap)
{
    fixture.send(start_command(0, 1));
    fixture.send(start_command(3, 1));
    fixture.drain();
    fixture.take_updates();
    // Empties the ring so that the retired values checked below come from the swap alone.
    fixture.take_retired();

    // The swap names program 9 as its predecessor while the runner holds program 1. The map would
    // keep all four pipelines in place, so both voices ending shows that it was set aside as a
    // whole.
    fixture.send_and_drain(swap_command(9, 2, 2, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(describe(fixture.take_updates()),
              (Texts{"ended 1", "ended 2", "kept-none 2", "swapped 2 counted"}))
        << "a kept-voice map is honoured only for the program the runner holds";
    // The voices and the old program go to the retire ring in the order the swap lets go of them,
    // as destroying them in the drain would free memory.
    EXPECT_EQ(retired_kinds(fixture.take_retired()), (Texts{"voice", "voice", "program"}));
    EXPECT_EQ(fixture.runner().playing_voices(), 0u);
    EXPECT_EQ(fixture.reports().held_program, 2u);

    // Without a previous program nothing is said about kept voices.
    fixture.send_and_drain(swap_command(std::nullopt, 3, 3));
    EXPECT_EQ(describe(fixture.take_updates()), Texts{"swapped 3 counted"});
}

TEST_F(RunnerCommands, KeptVoiceKeepsSerialAndStateUnderItsNewPipeline)
{
    // The marks 10 and 11 give the two run states different sizes, so the check after the swap can
    // tell whose state survived.
    fixture.send(start_command(0, 1, 0, {}, 10));
    fixture.send(start_command(1, 1, 0, {}, 11));
    fixture.drain();
    fixture.take_updates();
    // The fields are value, parameter index and serial: this writes 9 to parameter 1 of voice 2,
    // which plays pipeline 1.
    fixture.send_and_drain(voice_command(SetVoiceParam{AtomValue::i32(9), 1, 2}));

    // Pipeline 0 ends, pipeline 1 carries over as pipeline 3.
    fixture.send_and_drain(swap_command(1, 2, 2, {{0, 0}, {1, 3}}));
    // The predecessor matches the held program, so the map applies and no kept-none record
    // appears. The surviving voice gets neither an end nor a new start report.
    EXPECT_EQ(describe(fixture.take_updates()), (Texts{"ended 1", "swapped 2 counted"}));
    const Voice* kept = fixture.voice(2);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pipeline, 3u);
    EXPECT_EQ(kept->run_state.call_states.size(), 11u) << "the run state carries over";
    // The voice stays in slot 1, and the value set before the swap is still there: a swap does not
    // put parameters back to their defaults.
    EXPECT_EQ(fixture.runner().slots()[1].voice_params[1], AtomValue::i32(9));
}

TEST_F(RunnerCommands, LifeCycleReportsNeverPrecedeTheirSwapReport)
{
    // An event room of 1 is used up by the first swap report, and this test gives no credit back,
    // so each later swap report finds no room.
    RunnerFixture tight(small_config(), 1);
    tight.send_and_drain(swap_command(std::nullopt, 1, 1));
    EXPECT_EQ(describe(tight.take_updates()), Texts{"swapped 1 counted"}) << "the one unit of event room";

    tight.send_and_drain(swap_command(1, 2, 2));
    EXPECT_EQ(describe(tight.take_updates()), Texts{}) << "no room: the swap report waits";
    // The start's report forces the waiting swap report out ahead of it, marked uncounted.
    // Otherwise a reader would meet pipeline 0 of program 2 while still believing that program 1
    // is held.
    tight.send_and_drain(start_command(0, 2, 4));
    EXPECT_EQ(describe(tight.take_updates()), (Texts{"swapped 2 uncounted", "started 1 p0 k4"}));
    // Here the end of voice 1 goes out at once while the report of swap 3 waits, since the end
    // belongs to the program being replaced.
    tight.send_and_drain(swap_command(2, 3, 3));
    EXPECT_EQ(describe(tight.take_updates()), Texts{"ended 1"})
        << "the voice of program 2 ends in the swap, before program 3's report";
    tight.send_and_drain(start_command(1, 3, 6));
    EXPECT_EQ(describe(tight.take_updates()), (Texts{"swapped 3 uncounted", "started 2 p1 k6"}));
    // Three swaps were reported but just the first was counted. Counting the other two would
    // charge the event room for records that were sent without it.
    EXPECT_EQ(tight.reports().events_sent, 1u) << "reports sent ahead take no event room";
}

TEST_F(RunnerCommands, StartWaitsForTheEndOfItsSlotToBeRead)
{
    // Serials 1 to 4 fill all four slots. Stopping voice 4 leaves three playing, but its unread
    // end still takes up the fourth place, so the next start in the same drain is refused.
    for (std::uint64_t i = 0; i < 4; ++i)
        fixture.send(start_command(i, 1));
    fixture.send(voice_command(Stop{4}));
    fixture.send(start_command(3, 1, 0, {}, 7));
    fixture.drain();
    EXPECT_EQ(fixture.runner().playing_voices(), 3u) << "three play and one end is unread: no slot is free";
    // The stopped voice comes first, then the refused start. The four accepted starts had no
    // overrides and so retire nothing.
    EXPECT_EQ(retired_kinds(fixture.take_retired()), (Texts{"voice", "start"}));
    EXPECT_EQ(describe(fixture.take_updates()).back(), "ended 4") << "a refused start reports nothing";

    // Stands for the reader having consumed one life-cycle record. Reading the ring with
    // take_updates does not do this, and without it the next start would be refused too.
    fixture.service().lifecycle_consumed->fetch_add(1);
    fixture.send_and_drain(start_command(3, 1, 0, {}, 8));
    // The serial is 5 although this is the sixth start sent: a refused start uses up no serial.
    EXPECT_EQ(describe(fixture.take_updates()), Texts{"started 5 p3 k0"});
    ASSERT_NE(fixture.voice(5), nullptr);
    // A mark of 8, not 7, shows that the voice came from the new start and that the refused one
    // was not kept for a later try.
    EXPECT_EQ(fixture.voice(5)->run_state.call_states.size(), 8u);
}

TEST_F(RunnerCommands, StartForAnotherProgramOrAMissingPipelineIsRetiredUnreported)
{
    struct Case
    {
        const char* name;
        std::uint64_t pipeline;
        std::uint64_t program_id;
    };
    // Program 1 has pipelines 0 to 3, so 4 is the first index past its table. The other row uses a
    // valid pipeline so that only the program id can be the reason for refusal.
    const Case cases[] = {
        {"prepared for another program", 0, 2},
        {"past the pipeline table", 4, 1},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        fixture.send_and_drain(start_command(row.pipeline, row.program_id));
        std::vector<std::size_t> no_slot;
        EXPECT_EQ(describe(fixture.take_updates()), Texts{});
        EXPECT_EQ(retired_kinds(fixture.take_retired()), Texts{"start"});
        EXPECT_EQ(fixture.runner().playing_voices(), 0u);
    }

    RunnerFixture unswapped;
    unswapped.send_and_drain(start_command(0, 0));
    EXPECT_EQ(retired_kinds(unswapped.take_retired()), Texts{"start"}) << "no program held yet";

    SwapProgram swap;
    // Three pipelines with index 1 left out: the index is inside the table, so a range check alone
    // would let the start through.
    swap.program = RunnerProgram{make_program(3, {1}), {AtomValue::f32(0.5f)}};
    // Names the held program, so the swap adds no kept-none record to the expected texts.
    swap.previous = 1;
    swap.program_id = 5;
    swap.generation = 5;
    fixture.send_and_drain(swap_command(std::move(swap)));
    fixture.send_and_drain(start_command(1, 5));
    EXPECT_EQ(describe(fixture.take_updates()), (Texts{"swapped 5 counted"})) << "a tombstone starts nothing";
    EXPECT_EQ(retired_kinds(fixture.take_retired()), (Texts{"program", "start"}));
}

TEST_F(RunnerCommands, StartTakesDefaultsThenOverridesAndTheBodyLength)
{
    SwapProgram swap;
    swap.previous = 1;
    swap.program = RunnerProgram{make_program(4), {AtomValue::f32(0.5f)}};
    // Must come before the rows are added, because the assignment replaces both maps.
    swap.voice_tables = VoiceTables::with_random_keys();
    // Only two values for three parameters, so the third has to be filled in by the start itself.
    swap.voice_tables.default_params[2] = {AtomValue::i32(1), AtomValue::boolean(true)};
    swap.voice_tables.body_lengths[2] = 9'600;
    swap.program_id = 2;
    swap.generation = 2;
    fixture.send_and_drain(swap_command(std::move(swap)));

    // The row starts as 1, true, 0.0. Index 1 becomes 2.0 and later 4.0, index 5 is outside the
    // three parameters and is ignored, and index 2 becomes 6, which gives 1, 4.0, 6. Replacing a
    // boolean by a float shows that overrides are not held to the default's type.
    fixture.send_and_drain(start_command(2, 2, 0,
                                         {{1, AtomValue::f32(2.0f)},
                                          {5, AtomValue::f32(3.0f)},
                                          {1, AtomValue::f32(4.0f)},
                                          {2, AtomValue::i32(6)}}));
    // Pipeline 3 has no row in either table, so its voice gets three f32 zeros and a body length
    // of 0.
    fixture.send_and_drain(start_command(3, 2));
    const std::vector<AtomValue> with_defaults{AtomValue::i32(1), AtomValue::f32(4.0f), AtomValue::i32(6)};
    EXPECT_EQ(fixture.runner().slots()[0].voice_params, with_defaults) << "a later override wins";
    EXPECT_EQ(fixture.voice(1)->body_remaining, 9'600u);
    const std::vector<AtomValue> zeros(3, AtomValue::f32(0.0f));
    EXPECT_EQ(fixture.runner().slots()[1].voice_params, zeros);
    EXPECT_EQ(fixture.voice(2)->body_remaining, 0u);
}

TEST_F(RunnerCommands, StopAndSetVoiceParamFindTheVoiceBySerial)
{
    fixture.send(start_command(0, 1));
    fixture.send(start_command(1, 1));
    // Commands in one drain act in ring order, so voice 2 already exists here. Of the three writes
    // only this one lands: the next uses index 3, one past the last parameter, and the one after
    // names serial 9, which no voice has.
    fixture.send(voice_command(SetVoiceParam{AtomValue::f32(0.25f), 2, 2}));
    fixture.send(voice_command(SetVoiceParam{AtomValue::f32(0.75f), 3, 2}));
    fixture.send(voice_command(SetVoiceParam{AtomValue::f32(0.75f), 0, 9}));
    fixture.send(voice_command(Stop{9}));
    fixture.send(voice_command(Stop{1}));
    fixture.drain();
    // Stopping the unknown serial 9 leaves no record, and the end of voice 1 is reported once.
    EXPECT_EQ(describe(fixture.take_updates()), (Texts{"started 1 p0 k0", "started 2 p1 k0", "ended 1"}));
    const std::vector<AtomValue> expected{AtomValue::f32(0.0f), AtomValue::f32(0.0f), AtomValue::f32(0.25f)};
    EXPECT_EQ(fixture.runner().slots()[1].voice_params, expected);
    EXPECT_FALSE(fixture.runner().slots()[0].voice.has_value());
}

TEST_F(RunnerCommands, SetGainTakesFiniteNonNegativeValuesElseSilence)
{
    struct Case
    {
        float sent;
        float gain;
    };
    // A usable gain comes first, so the refused values after it must overwrite 0.5 with silence,
    // not merely leave the old gain alone. Negative zero is not below zero and passes unchanged.
    const Case cases[] = {{0.5f, 0.5f},
                          {-3.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 0.0f},
                          {-0.0f, -0.0f},
                          {2.0f, 2.0f}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.sent);
        fixture.send_and_drain(voice_command(SetGain{row.sent}));
        // Compares bit patterns, since an ordinary comparison treats 0.0 and -0.0 as equal and
        // could not tell the two results apart.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fixture.runner().output_gain()),
                  std::bit_cast<std::uint32_t>(row.gain));
    }
}

TEST_F(RunnerCommands, SetParamWritesOnlyAKnownParameterOfItsType)
{
    // Parameter 7 is the program's only one and holds an f32. The first write lands, the second
    // names an unknown id and the third has the wrong type, so 0.9 must remain.
    fixture.send_and_drain(voice_command(SetParam{AtomValue::f32(0.9f), 7}));
    fixture.send_and_drain(voice_command(SetParam{AtomValue::f32(0.1f), 8}));
    fixture.send_and_drain(voice_command(SetParam{AtomValue::i32(1), 7}));
    EXPECT_EQ(fixture.runner().program().parameter_values, std::vector<AtomValue>{AtomValue::f32(0.9f)});

    RunnerFixture unswapped;
    // With no program held there is no parameter table to look in, and the command must pass
    // without effect.
    unswapped.send_and_drain(voice_command(SetParam{AtomValue::f32(0.9f), 7}));
    EXPECT_EQ(unswapped.runner().program().program, nullptr);
}

TEST_F(RunnerCommands, PreviewNotesQueueOnOneVoicePerPipeline)
{
    fixture.send_and_drain(voice_command(NoteOn{marked_state(1), 2, 6, 60, 60.0f, 0.5f, 1}));
    // The second note finds the preview voice of pipeline 2 and is queued on it, so the run state
    // it brought is not needed and is retired.
    fixture.send_and_drain(voice_command(NoteOn{marked_state(2), 2, 6, 64, 64.0f, 0.7f, 1}));
    EXPECT_EQ(describe(fixture.take_updates()), Texts{"preview started 1 p2 k6"});
    EXPECT_EQ(retired_kinds(fixture.take_retired()), Texts{"start"}) << "the second note joins the voice";
    // A live view of the slot: the checks below read through it after further drains.
    const VoiceSlot& slot = fixture.runner().slots()[0];
    EXPECT_EQ(slot.held_notes.size(), 2u);
    ASSERT_EQ(slot.events.size(), 2u);
    EXPECT_EQ(slot.events[1], (NoteEvent{note_on_event, 64, 64.0f, 0.7f}));

    // Let go before the next buffer: the note never sounds.
    fixture.send_and_drain(voice_command(NoteOff{2, 60}));
    ASSERT_EQ(slot.events.size(), 1u);
    EXPECT_EQ(slot.events[0].note_id, 64u);
    EXPECT_EQ(slot.held_notes.items()[0], (HeldNote{64, 64.0f}));

    // A note already sounding gets a note off; an unknown note or pipeline nothing.
    fixture.runner().slots()[0].events.clear(); // as the buffer that played it does
    fixture.send_and_drain(voice_command(NoteOff{2, 64}));
    fixture.send_and_drain(voice_command(NoteOff{2, 99}));
    // Note 64 is no longer held by now, and pipeline 1 has no preview voice, so neither reason
    // leads to an event.
    fixture.send_and_drain(voice_command(NoteOff{1, 64}));
    ASSERT_EQ(slot.events.size(), 1u);
    EXPECT_EQ(slot.events[0], (NoteEvent{note_off_event, 64, 64.0f, 0.0f}));
    EXPECT_TRUE(slot.held_notes.empty());
}

TEST_F(RunnerCommands, PreviewVoiceIgnoresA33rdHeldNote)
{
    // Notes 0 to 32 are sent. The first 32 fill the held list and note 32 is dropped, leaving 31
    // as the last entry.
    for (std::uint32_t note = 0; note < 33; ++note)
    {
        fixture.send_and_drain(voice_command(NoteOn{marked_state(1), 0, 0, note, 60.0f, 1.0f, 1}));
        fixture.runner().slots()[0].events.clear(); // each note in a buffer of its own
    }
    const VoiceSlot& slot = fixture.runner().slots()[0];
    EXPECT_EQ(slot.held_notes.size(), 32u);
    EXPECT_EQ(slot.held_notes.items().back().note_id, 31u);
    EXPECT_TRUE(slot.events.empty());
}

TEST_F(RunnerCommands, StandInNoteOnSoundsAVoiceAndNoteOffActsByStage)
{
    fixture.send_and_drain(voice_command(StandInNoteOn{5, 69.0f, 2.0f}));
    StandIn& stand_in = fixture.runner().stand_in();
    ASSERT_EQ(stand_in.key(0), 5u);
    // The frequency is kept in cycles per sample: pitch 69 is 440 Hz, which at 48 kHz is about
    // 0.0092.
    EXPECT_FLOAT_EQ(stand_in.voice(0).frequency(), 440.0f / 48'000.0f);
    EXPECT_EQ(stand_in.voice(0).gain(), 0.25f) << "velocity clamped to 1";
    EXPECT_EQ(stand_in.voice(0).amplitude_stage(), EnvelopeStage::attack);

    struct Case
    {
        const char* name;
        std::size_t frames; // rendered after the note on, at 48 kHz
        EnvelopeStage before;
        EnvelopeStage after;
        bool freed;
    };
    // The frame counts choose the stage: 10 frames are about 0.2 ms, 1,000 about 21 ms and 48,000
    // one second.
    const Case cases[] = {
        {"attack", 10, EnvelopeStage::attack, EnvelopeStage::release, false},
        {"decay", 1'000, EnvelopeStage::decay, EnvelopeStage::release, false},
        {"sustain", 48'000, EnvelopeStage::sustain, EnvelopeStage::release, false},
    };
    std::vector<float> out(48'000);
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        fixture.send_and_drain(voice_command(StandInNoteOn{5, 69.0f, 1.0f}));
        stand_in.render(std::span<float>(out).first(row.frames), {});
        const std::size_t voice = *stand_in.key(0) == 5 ? 0 : 1;
        ASSERT_EQ(stand_in.voice(voice).amplitude_stage(), row.before);
        fixture.send_and_drain(voice_command(StandInNoteOff{5}));
        EXPECT_EQ(stand_in.voice(voice).amplitude_stage(), row.after);
        // A repeated note off must not start the release again or move the voice to another stage.
        fixture.send_and_drain(voice_command(StandInNoteOff{5}));
        EXPECT_EQ(stand_in.voice(voice).amplitude_stage(), EnvelopeStage::release) << "release stays";
    }

    // A voice idle while still holding its note is freed.
    fixture.send_and_drain(voice_command(StandInNoteOn{8, 60.0f, 1.0f}));
    std::size_t held = 0;
    // An empty key compares unequal to 8 and is passed over. The loop has no bound of its own and
    // relies on the note on just drained having given some voice key 8.
    while (stand_in.key(held) != 8u)
        ++held;
    // Makes the voice idle without clearing its key. A note off that only began a release would
    // leave the key in place.
    stand_in.voice(held).silence();
    fixture.send_and_drain(voice_command(StandInNoteOff{8}));
    EXPECT_FALSE(stand_in.key(held).has_value());
}

TEST_F(RunnerCommands, StopAllSilencesTheStandInAndEndsEveryVoice)
{
    fixture.send(voice_command(StandInNoteOn{1, 60.0f, 1.0f}));
    fixture.send(voice_command(StandInNoteOn{2, 64.0f, 1.0f}));
    fixture.send(start_command(0, 1));
    fixture.send(start_command(1, 1));
    fixture.send(voice_command(StopAll{}));
    fixture.drain();
    // One command ends both voices, each with its own report, in slot order.
    EXPECT_EQ(describe(fixture.take_updates()),
              (Texts{"started 1 p0 k0", "started 2 p1 k0", "ended 1", "ended 2"}));
    const StandIn& stand_in = fixture.runner().stand_in();
    for (std::size_t i = 0; i < stand_in.voice_count(); ++i)
    {
        EXPECT_FALSE(stand_in.key(i).has_value());
        EXPECT_EQ(stand_in.voice(i).level(), 0.0f);
    }
}

// The asset map is empty, so resolvers are told apart by their rate alone. The map is allocated
// here, before the command reaches the drain.
wobrix::io::stream::pool::StreamResolver resolver_of_rate(std::uint32_t rate)
{
    wobrix::io::stream::pool::StreamResolver resolver;
    resolver.assets = std::make_shared<
        const std::unordered_map<wobrix::core::AssetId, wobrix::io::stream::pool::ResolvedAsset>>();
    resolver.rate = rate;
    return resolver;
}

TEST_F(RunnerCommands, SetStreamsWaitsWhileAWorkerReadsTheResolver)
{
    auto& context_lock = fixture.worker().pool().context_lock;
    // The lock is held by the very thread that then drains, so the runner can only try for it:
    // waiting for exclusive access would never return.
    context_lock.lock_shared(); // as the worker does while it opens a stream
    fixture.send_and_drain(voice_command(SetStreams{resolver_of_rate(1)}));
    ASSERT_TRUE(fixture.runner().pending_streams().has_value());
    fixture.send_and_drain(voice_command(SetStreams{resolver_of_rate(2)}));
    EXPECT_EQ(fixture.runner().pending_streams()->rate, 2u);
    EXPECT_EQ(retired_kinds(fixture.take_retired()), Texts{"streams"}) << "the newer one replaces the first";
    {
        // This retry is called directly and not through the fixture's drain, so the audio thread's
        // bans on allocating and freeing are set up here again.
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        EXPECT_FALSE(fixture.runner().try_publish_streams(fixture.retire()));
    }
    context_lock.unlock_shared();

    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        EXPECT_TRUE(fixture.runner().try_publish_streams(fixture.retire()));
    }
    EXPECT_FALSE(fixture.runner().pending_streams().has_value());
    // The rate is 2: the first resolver was replaced while waiting and never reached the pool.
    EXPECT_EQ(fixture.worker().pool().context.rate, 2u);
    EXPECT_EQ(retired_kinds(fixture.take_retired()), Texts{}) << "the pool held no resolver before";

    // The lock is free now, so the drain publishes the resolver itself and retires the one of rate
    // 2 that the pool held.
    fixture.send_and_drain(voice_command(SetStreams{resolver_of_rate(3)}));
    EXPECT_EQ(fixture.worker().pool().context.rate, 3u);
    EXPECT_EQ(retired_kinds(fixture.take_retired()), Texts{"streams"});
}

} // namespace run_runner_commands_test
} // namespace corvane::run::testing
