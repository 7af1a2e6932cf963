// Every broken expectation of the timeline, audio and notes edits and the child-instance helpers, with its
// exact text: appliers handed a clip of another core kind, writes handed edits their checks would have
// refused, a range check of a clip the document lacks, and a negative frame position.

#include "backend/src/workspace/project/document/audio_edit.h"
#include "backend/src/workspace/project/document/child_instance.h"
#include "backend/src/workspace/project/document/notes_edit.h"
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

const cd::LaneId missing_lane = fixture_ids::id<cd::LaneId>(0x81);
const cd::InstanceId missing_instance = fixture_ids::id<cd::InstanceId>(0x82);
const cd::clip::core::notes::NoteId missing_note = fixture_ids::id<cd::clip::core::notes::NoteId>(0x83);

// Runs `write` on the named clip of a fresh fixture document.
void on_clip(const cd::ClipId& clip, const std::function<void(cd::clip::Clip&)>& write)
{
    cd::Document document = core_edit_document();
    write(*document.clip(clip));
}

void checked_timeline(TimelineEdit::Value edit)
{
    on_clip(ids::arrangement, [&](cd::clip::Clip& clip) { (void)apply_checked_timeline_edit(clip, {edit}); });
}

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(CoreEditDeathTest, StopsWithExactMessage)
{
    const StopCase cases[] = {
        {"TimelineEditOfANotesClip",
         []
         {
             on_clip(fixture_ids::lead, [](cd::clip::Clip& clip)
                     { (void)apply_timeline_edit(clip, {TimelineEdit::RemoveLane{ids::drums_lane}}); });
         },
         "Clip is not a Timeline"},
        {"BodyLengthAmongTheWrites", [] { checked_timeline(TimelineEdit::SetBodyLength{beats(1)}); },
         "internal error: entered unreachable code: a body length applies before the check"},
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
             const cd::Document document = core_edit_document();
             (void)check_audio_range_value({AudioEdit::SetTailEnd{10}}, document, fixture_ids::lead);
         },
         "Clip is not a Audio"},
        {"RangeCheckOfAMissingClip",
         []
         {
             const cd::Document document = core_edit_document();
             (void)check_audio_range_value({AudioEdit::SetTailEnd{10}}, document,
                                           fixture_ids::id<cd::ClipId>(0x99));
         },
         "the edited clip is in the document"},
        {"NegativeFramePosition",
         []
         {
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
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace workspace_project_document_core_edit_death_test
