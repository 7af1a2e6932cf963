// Copying operators: owned lists are copied, the note list and the timeline data are shared.

#include "tarnel/src/ops/operator.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace tarnel::ops
{
namespace ops_operator_test
{

using data_type::PrimitiveType;
using data_type::Timing;

TEST(OperatorClone, OwnsItsOwnLists)
{
    const AtomType port{PrimitiveType::f32, 2, Timing::stream};
    // Held by pointer so that the test can destroy the original while the clone is still in use.
    auto original = std::make_unique<Operator>(Add{ElementWiseSignature{{port, port, port}, port}});
    const Operator structured_original(EventMerge{note_event_port(), 2});

    const Operator clone = original->clone();
    const Operator structured_clone = structured_original.clone();
    const auto* original_inputs = &original->get<Add>().signature.inputs;
    EXPECT_NE(&clone.get<Add>().signature.inputs, original_inputs);
    // The structured ports sit at different addresses, while the next check finds the operators
    // equal: separate storage with the same content.
    EXPECT_NE(structured_clone.get<EventMerge>().port.as_structured(),
              structured_original.get<EventMerge>().port.as_structured());
    EXPECT_EQ(structured_clone, structured_original);

    // Dropping the original leaves the clone whole (the sanitizer sees any use of freed storage).
    const Operator expected(Add{ElementWiseSignature{{port, port, port}, port}});
    original.reset();
    EXPECT_EQ(clone, expected);
    EXPECT_EQ(clone.input_count(), 3u);
    EXPECT_EQ(clone.input_port(2).port, PortType(port));
}

TEST(OperatorClone, SharesNotesAndTimeline)
{
    // The local pointer stays a holder throughout the test and is part of each use count below.
    auto notes =
        std::make_shared<const std::vector<ClipNote>>(std::vector<ClipNote>{{0.0, 1.0, 60.0f, 0.8f, 1}});
    auto timeline = std::make_shared<const TimelineData>(TimelineData{{0.0, 2.0, 4.0}});
    auto original_notes = std::make_unique<Operator>(NotesOperator{notes, 0.0, 1.0, 5.0, 6.0});
    auto original_clock = std::make_unique<Operator>(TimelineClock{timeline, 3, 8.0});

    const Operator notes_clone = original_notes->clone();
    const Operator clock_clone = original_clock->clone();
    EXPECT_EQ(notes_clone.get<NotesOperator>().notes.get(), notes.get());
    EXPECT_EQ(clock_clone.get<TimelineClock>().timeline.get(), timeline.get());
    // Three holders: the local pointer, the original operator and its clone. A deep copy of the
    // list would leave the count at 2.
    EXPECT_EQ(notes.use_count(), 3);
    EXPECT_EQ(timeline.use_count(), 3);
    EXPECT_EQ(notes_clone, *original_notes);

    // The last holder releases the shared data.
    original_notes.reset();
    original_clock.reset();
    // With the original gone, the local pointer and the clone remain, so the clone keeps the data
    // alive on its own account.
    EXPECT_EQ(notes.use_count(), 2);
    EXPECT_EQ(timeline.use_count(), 2);
    EXPECT_EQ(notes_clone.get<NotesOperator>().notes->at(0).pitch, 60.0f);
}

TEST(OperatorClone, EqualInEveryPayloadField)
{
    // The fields are given distinct values, not defaults, so that one dropped or swapped in
    // copying shows up as a difference.
    const Operator audio(
        AudioOperator{StreamLoad{250, 48000, 96000}, base::Uuid({1, 2, 3}), 10, 20, 30, 40, 44100, true});
    EXPECT_EQ(audio.clone(), audio);
    AudioOperator changed = audio.get<AudioOperator>();
    // Only the last number differs, 96001 against 96000, so equality has to reach into the load
    // mode nested inside the payload.
    changed.load_mode = StreamLoad{250, 48000, 96001};
    EXPECT_NE(Operator(changed), audio);
    EXPECT_NE(Operator(Filter{true}), Operator(Delay{true})) << "kinds with the same payload shape differ";
}

} // namespace ops_operator_test
} // namespace tarnel::ops
