// Every broken expectation of the core edits (timeline, audio, notes, sequence, stack, loop, choice) and the
// child-instance and child-list helpers, with its exact text: appliers handed a clip of another core kind,
// writes handed edits their checks would have refused, a range check of a clip the document lacks, and a
// negative frame position.

#include "backend/src/workspace/project/document/audio_edit.h"
#include "backend/src/workspace/project/document/child_instance.h"
#include "backend/src/workspace/project/document/child_list.h"
#include "backend/src/workspace/project/document/choice_edit.h"
#include "backend/src/workspace/project/document/loop_edit.h"
#include "backend/src/workspace/project/document/messages.h"
#include "backend/src/workspace/project/document/notes_edit.h"
#include "backend/src/workspace/project/document/sequence_stack_edit.h"
#include "backend/src/workspace/project/document/timeline_edit.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"
#include "base/testing/stop_pattern.h"
#include "corvane/src/document/already_placed.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace workspace_project_document_core_edit_death_test
{

using namespace backend::workspace::project::document;
using namespace core_edit_fixture;
using vessik_testing::stop_pattern;

namespace fixture_ids = document_edit_fixture::ids;

// Ids the fixture must not use. A case that expects something to be missing would stop testing
// that if the fixture ever took one of them.
const cd::LaneId missing_lane = fixture_ids::id<cd::LaneId>(0x81);
const cd::InstanceId missing_instance = fixture_ids::id<cd::InstanceId>(0x82);
const cd::clip::core::notes::NoteId missing_note = fixture_ids::id<cd::clip::core::notes::NoteId>(0x83);

// Runs `write` on the named clip of a fresh fixture document.
void on_clip(const cd::ClipId& clip, const std::function<void(cd::clip::Clip&)>& write)
{
    // A new document for each call, so a write that stops halfway can't affect another case. The
    // clip passed to the write lives only until this function returns.
    cd::Document document = child_core_document();
    // The lookup is dereferenced directly, so the id must belong to a clip of this fixture.
    write(*document.clip(clip));
}

// Goes straight to the writing half of the timeline edit, past the checks that would refuse a bad
// edit with a message. That is how the cases reach the stops behind those checks.
void checked_timeline(TimelineEdit::Value edit)
{
    // Capturing by reference is fine because on_clip runs the lambda before it returns, while the
    // edit is still alive.
    on_clip(ids::arrangement, [&](cd::clip::Clip& clip) { (void)apply_checked_timeline_edit(clip, {edit}); });
}

// A move of a child list written past the checks, with the stops the appliers hand it.
void move_unchecked(const cd::InstanceId& child, std::size_t index, std::string_view checked,
                    const char* index_past_last)
{
    // Two children, so 0 and 1 are the valid positions and index 2 is the first one past the last.
    std::vector<cd::InstanceId> list = {ids::verse_a, ids::verse_b};
    (void)move_listed_child(list, child, index, checked, index_past_last);
}

// A call that must end the process, and the text it must print while doing so.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    // The plain message; it is turned into a pattern when the case runs, so it is written here
    // without escapes.
    std::string message;
};

// Every case must stop the process with its own text. The message is part of the check because a
// crash for some other reason would also end the process.
TEST(CoreEditDeathTest, StopsWithExactMessage)
{
    // Cases for timeline, audio and notes edits. Those written through the checked appliers skip
    // the refusal and run into the expectation behind it.
    const StopCase cases[] = {
        {"TimelineEditOfANotesClip",
         []
         {
             // The lead is a notes clip, and the lane isn't in it either; the text shows that the
             // kind of the clip is looked at first.
             on_clip(fixture_ids::lead, [](cd::clip::Clip& clip)
                     { (void)apply_timeline_edit(clip, {TimelineEdit::RemoveLane{ids::drums_lane}}); });
         },
         "Clip is not a Timeline"},
        {"BodyLengthAmongTheWrites", [] { checked_timeline(TimelineEdit::SetBodyLength{beats(1)}); },
         "internal error: entered unreachable code: a body length applies before the check"},
        {"InsertLanePastTheCount",
         [] {
             // Index 3 leaves a gap after the existing lanes. Inserting may go one place further
             // than moving, since the lane being inserted adds a position.
             checked_timeline(
                 TimelineEdit::InsertLane{missing_lane, 3, cd::clip::core::timeline::Lane{}, {}});
         },
         "a lane index is within the lanes"},
        {"RemoveMissingLane", [] { checked_timeline(TimelineEdit::RemoveLane{missing_lane}); },
         "the lane was checked"},
        {"MoveMissingLane",
         [] {
             checked_timeline(TimelineEdit::MoveLane{missing_lane, 0});
         },
         "the lane was checked"},
        {"RenameMissingLane",
         [] {
             checked_timeline(TimelineEdit::RenameLane{missing_lane, "Bass"});
         },
         "the lane was checked"},
        {"MoveLaneToTheCount",
         [] {
             // The lane exists, so the lookup passes and the index is what stops it. A moved lane
             // is already counted, which makes 2 too far here.
             checked_timeline(TimelineEdit::MoveLane{ids::drums_lane, 2});
         },
         "lane index 2 is past the last lane"},
        {"RemoveUnplacedItem", [] { checked_timeline(TimelineEdit::RemoveItem{missing_instance}); },
         "the item was checked"},
        {"MoveUnplacedItem",
         [] {
             checked_timeline(TimelineEdit::MoveItem{missing_instance, ids::drums_lane, beats(0)});
         },
         "the item was checked"},
        {"PlaceAPlacedInstanceOnAnotherLane",
         []
         {
             // kick_a already sits on the drums lane. The expected text names that lane, where the
             // instance is, and not the keys lane the edit asks for.
             checked_timeline(
                 TimelineEdit::PlaceItem{ids::kick_a, ids::keys_lane, beats(0), kick_instance(1.0f, 120.0f)});
         },
         "a new instance isn't placed yet: " +
             cd::debug_text(cd::AlreadyPlaced{ids::kick_a, ids::drums_lane})},
        {"RemoveMissingChild",
         []
         {
             on_clip(ids::arrangement,
                     [](cd::clip::Clip& clip) { (void)remove_child_instance(clip, missing_instance); });
         },
         "a child is one of the clip's instances"},
        {"CloneMissingChild",
         []
         {
             // The message speaks of a fresh insert because cloning expects its source to be in
             // the clip already; an id without an instance breaks that.
             on_clip(ids::arrangement,
                     [](cd::clip::Clip& clip) { (void)clone_child_instance(clip, missing_instance); });
         },
         "the instance was just inserted"},
        {"AudioEditOfATimelineClip",
         []
         {
             on_clip(ids::arrangement,
                     [](cd::clip::Clip& clip) { (void)apply_audio_edit(clip, {AudioEdit::SetTailEnd{10}}); });
         },
         "Clip is not a Audio"},
        {"RangeCheckOfANotesClip",
         []
         {
             // This function reads a document and writes nothing, so the case passes a const
             // document instead of going through on_clip.
             const cd::Document document = core_edit_document();
             (void)check_audio_range_value({AudioEdit::SetTailEnd{10}}, document, fixture_ids::lead);
         },
         "Clip is not a Audio"},
        {"RangeCheckOfAMissingClip",
         []
         {
             // The same call with an id the document lacks. It stops at the clip lookup, before
             // the kind of the clip can matter.
             const cd::Document document = core_edit_document();
             (void)check_audio_range_value({AudioEdit::SetTailEnd{10}}, document,
                                           fixture_ids::id<cd::ClipId>(0x99));
         },
         "the edited clip is in the document"},
        {"NegativeFramePosition",
         []
         {
             // The kick is an audio clip, so the kind is right and the -1 itself causes the stop.
             on_clip(fixture_ids::kick, [](cd::clip::Clip& clip)
                     { (void)apply_audio_edit(clip, {AudioEdit::SetHeadStart{-1}}); });
         },
         "a frame position is never negative"},
        {"NotesEditOfAnAudioClip",
         []
         {
             on_clip(fixture_ids::kick, [](cd::clip::Clip& clip)
                     { (void)apply_notes_edit(clip, {NotesEdit::SetBodyLength{beats(1)}}); });
         },
         "Clip is not a Notes"},
        {"RemoveMissingNote",
         []
         {
             // Uses the checked applier on a real notes clip, so the missing note is the one thing
             // wrong.
             on_clip(fixture_ids::lead, [](cd::clip::Clip& clip)
                     { (void)apply_checked_notes_edit(clip, {NotesEdit::Remove{missing_note}}); });
         },
         "the note was checked"},
        {"MoveMissingNote",
         []
         {
             on_clip(
                 fixture_ids::lead,
                 [](cd::clip::Clip& clip) {
                     (void)apply_checked_notes_edit(clip, {NotesEdit::Move{missing_note, beats(0), 60.0f}});
                 });
         },
         "the note was checked"},
    };
    // Cases for clips that hold child instances, and for the list helpers those clips share.
    const StopCase child_cases[] = {
        {"SequenceEditOfAStack",
         []
         {
             // Here and in the stack and choice cases below, the child is missing as well, yet the
             // expected text is about the kind of the clip: that test comes before any lookup.
             on_clip(fixture_ids::layers, [](cd::clip::Clip& clip)
                     { (void)apply_sequence_edit(clip, {SequenceEdit::RemoveStage{missing_instance}}); });
         },
         "Clip is not a Sequence"},
        {"StackEditOfASequence",
         []
         {
             on_clip(ids::verses, [](cd::clip::Clip& clip)
                     { (void)apply_stack_edit(clip, {StackEdit::RemoveLayer{missing_instance}}); });
         },
         "Clip is not a Stack"},
        {"LoopEditOfAChoice",
         []
         {
             on_clip(ids::pick, [](cd::clip::Clip& clip)
                     { (void)apply_loop_edit(clip, {LoopEdit::ReplaceChild{std::nullopt}}); });
         },
         "Clip is not a Loop"},
        {"ChoiceEditOfALoop",
         []
         {
             on_clip(ids::repeat, [](cd::clip::Clip& clip)
                     { (void)apply_choice_edit(clip, {ChoiceEdit::RemoveOption{missing_instance}}); });
         },
         "Clip is not a Choice"},
        {"WeightInputsOfATimeline",
         [] { on_clip(ids::arrangement, [](cd::clip::Clip& clip) { (void)choice_weight_inputs(clip); }); },
         "Clip is not a Choice"},
        {"TakeUnlistedChild",
         []
         {
             // A list with one child that isn't the one asked for, so the stop comes from the
             // failed search and not from an empty list.
             std::vector<cd::InstanceId> list = {ids::verse_a};
             (void)take_listed_child(list, missing_instance);
         },
         "the child was checked"},
        {"MoveUnlistedStage",
         []
         { move_unchecked(missing_instance, 0, messages::stage_checked, messages::stage_index_past_last); },
         "the stage was checked"},
        {"MoveUnlistedLayer",
         []
         { move_unchecked(missing_instance, 0, messages::layer_checked, messages::layer_index_past_last); },
         "the layer was checked"},
        {"MoveUnlistedOption",
         []
         { move_unchecked(missing_instance, 0, messages::option_checked, messages::option_index_past_last); },
         "the option was checked"},
        {"MoveStagePastTheLast",
         [] { move_unchecked(ids::verse_a, 2, messages::stage_checked, messages::stage_index_past_last); },
         "stage index 2 is past the last stage"},
        {"MoveLayerPastTheLast",
         [] { move_unchecked(ids::verse_a, 2, messages::layer_checked, messages::layer_index_past_last); },
         "layer index 2 is past the last layer"},
        {"MoveOptionPastTheLast",
         [] { move_unchecked(ids::verse_a, 2, messages::option_checked, messages::option_index_past_last); },
         "option index 2 is past the last option"},
    };
    // Each case runs in a child process of its own, so its stop doesn't end the test and the cases
    // after it still run.
    for (const StopCase& c : child_cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH matches a regular expression against what the process wrote to stderr, so
        // the message goes through stop_pattern first; brackets and dots in it would otherwise
        // carry a special meaning.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Not fatal to the test: a case that fails to stop, or stops with another text, is
        // reported under its name and the loop goes on.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace workspace_project_document_core_edit_death_test
