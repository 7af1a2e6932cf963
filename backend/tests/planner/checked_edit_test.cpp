// The check as the planner runs it: the checked edit (not the one given) wrapped for a plan, a timeline edit
// checked as its clip edit, and a group that keeps its edits only when its own edit passes.

#include "backend/src/planner/checked_edit.h"

#include "backend/tests/workspace/project/document/core_edit_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace planner_checked_edit_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
using backend::workspace::project::PlannedEdit;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::TimelineEdit;

// Wraps one clip edit as the document edit the planner should return. The parameter is the inner
// value, so a `Rename`, a whole `TimelineEdit` and a `ModulatorEdit` all convert to it at the
// call.
DocumentEdit on(const cd::ClipId& clip, ClipEdit::Value edit)
{
    return DocumentEdit{DocumentEdit::Clip{clip, ClipEdit{std::move(edit)}}};
}

// The refusal tests depend on no fixture document holding a clip with this id.
const cd::ClipId missing = fixture_ids::id<cd::ClipId>(0x7f);

TEST(PlannedClipEdit, PlansTheCheckedEditAsOne)
{
    const cd::Document document = core_edit_fixture::core_edit_document();
    const cd::InputPath cutoff = document_edit_fixture::lead_layer_cutoff_target();
    struct Case
    {
        const char* name;
        cd::ClipId clip;
        ClipEdit edit;
        // What the plan should hold, which need not equal `edit`: in the second row, setting the
        // cutoff to 0.5 goes in and clearing the same input comes out. A planner that wrapped the
        // edit it was given would pass the first row and fail the second.
        ClipEdit planned;
    };
    const Case cases[] = {
        {"an edit that passes as it is",
         fixture_ids::lead,
         {ClipEdit::Rename{"Solo"}},
         {ClipEdit::Rename{"Solo"}}},
        // The layer's cutoff at the child's default follows the default instead of holding it.
        {"an input value the check normalises",
         fixture_ids::layers,
         {ClipEdit::SetInputValue{cutoff, cd::ScalarValue::decimal(0.5f)}},
         {ClipEdit::ClearInputValue{cutoff}}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto plan = backend::planner::planned_clip_edit(document, row.clip, row.edit);
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(*plan, (PlannedEdit{PlannedEdit::One{on(row.clip, row.planned.value)}}));
    }

    auto refused = backend::planner::planned_clip_edit(document, missing, {ClipEdit::Rename{"Solo"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().user_message(), "Clip not found: " + missing.to_string());
}

TEST(CheckedTimelineEdit, ChecksTheEditAsItsClipEdit)
{
    const cd::Document document = core_edit_fixture::core_edit_document();
    const TimelineEdit rename{TimelineEdit::RenameLane{core_ids::keys_lane, "Keys"}};

    auto checked = backend::planner::checked_timeline_edit(document, core_ids::arrangement, rename);
    ASSERT_TRUE(checked.ok()) << checked.error().user_message();
    EXPECT_EQ(*checked, on(core_ids::arrangement, rename));

    // The rename that just passed is now aimed at a stack clip. The refusal is about the clip's
    // kind; the lane is not mentioned.
    auto wrong_kind = backend::planner::checked_timeline_edit(document, fixture_ids::layers, rename);
    ASSERT_FALSE(wrong_kind.ok());
    EXPECT_EQ(wrong_kind.error().user_message(),
              "Clip " + fixture_ids::layers.to_string() + " is Stack, not Timeline");
}

TEST(PlannedGroup, PutsTheOwnEditLastOrDropsEverythingWithItsRefusal)
{
    const cd::Document document = document_edit_fixture::edit_document();
    const cd::InputPath gain = document_edit_fixture::lead_gain_target();
    // The list is needed three times: for the accepted plan, the expected group and the refused
    // plan. Each call builds a new vector, so moving from one leaves the others whole.
    auto before = [&]
    {
        std::vector<DocumentEdit> edits;
        edits.push_back(on(fixture_ids::lead,
                           ClipEdit::DisconnectSource{gain, cd::Source::modulator(fixture_ids::lead_lfo)}));
        return edits;
    };
    const edits::ModulatorEdit removal{edits::ModulatorEdit::Remove{fixture_ids::lead_lfo}};

    auto group =
        backend::planner::planned_group(document, "Remove Modulator", before(), fixture_ids::lead, {removal});
    ASSERT_TRUE(group.ok()) << group.error().user_message();
    std::vector<DocumentEdit> expected = before();
    expected.push_back(on(fixture_ids::lead, removal));
    // One edit went in through `before()`, so two must come out: the disconnection, then the
    // removal. The extra parentheses keep the preprocessor from splitting the macro argument at
    // the comma inside the braces.
    EXPECT_EQ(*group, (PlannedEdit{PlannedEdit::Group{"Remove Modulator", std::move(expected)}}));

    // The earlier edit still names the existing lead clip; only the group's own edit names a
    // missing one. That is enough to refuse the call, so the caller gets an error and no partial
    // group.
    auto refused =
        backend::planner::planned_group(document, "Remove Modulator", before(), missing, {removal});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().user_message(), "Clip not found: " + missing.to_string());
}

} // namespace planner_checked_edit_test
