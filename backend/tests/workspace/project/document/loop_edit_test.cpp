// Loop content and mode edits on the child core document's counting loop "Repeat" and empty loop "Idle":
// each kind applied, inverted to the same saved form and applied again; the held content and mode answered as
// unchanged; a content id in use refused; the old content's record leaving and coming back.

#include "backend/src/workspace/project/document/loop_edit.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_project_document_loop_edit_test
{

using namespace backend::workspace::project::document;
using namespace core_edit_fixture;
using namespace part_edit_checks;
using cd::ScalarValue;
using cd::clip::core::loop::LoopCore;
using cd::clip::core::loop::LoopMode;
using C = LoopChange;
using E = LoopEdit;

const cd::InstanceId new_child = document_edit_fixture::ids::id<cd::InstanceId>(0x72);
const cd::CoreInputId count = cd::CoreInputId::checked("count");

// What a counting loop declares for "count".
std::optional<cd::clip::io::CoreInputSpec> count_spec()
{
    return cd::clip::core::AnyClipCore(LoopCore{std::nullopt, LoopMode::count}).core_input_spec(count);
}

using Restore = std::vector<CoreInputValueChange>;

TEST(LoopEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    expect_applied<LoopEdit, LoopChange>(
        {
            {"ReplaceContent",
             ids::repeat,
             {E::ReplaceChild{{{new_child, kick_instance(1.0f, 60.0f)}}}},
             {C::ReplaceChild{new_child}},
             {E::ReplaceChild{{{ids::repeated, lead_instance(0.875f)}}}}},
            {"EmptyTheLoop",
             ids::repeat,
             {E::ReplaceChild{std::nullopt}},
             {C::ReplaceChild{std::nullopt}},
             {E::ReplaceChild{{{ids::repeated, lead_instance(0.875f)}}}}},
            {"FillAnEmptyLoop",
             ids::idle,
             {E::ReplaceChild{{{new_child, lead_instance(0.5f)}}}},
             {C::ReplaceChild{new_child}},
             {E::ReplaceChild{std::nullopt}}},
            // Leaving count mode drops the held count; the inverse brings it back.
            {"StopCounting",
             ids::repeat,
             {E::SetMode{LoopMode::forever, std::nullopt}},
             {C::SetMode{LoopMode::forever, std::nullopt, std::nullopt}},
             {E::SetMode{LoopMode::count, Restore{{count, ScalarValue::integer(4)}}}}},
            // Entering it drops nothing and records the mode alone.
            {"StartCounting",
             ids::idle,
             {E::SetMode{LoopMode::count, std::nullopt}},
             {C::SetMode{LoopMode::count, count_spec(), std::nullopt}},
             {E::SetMode{LoopMode::forever, Restore{}}}},
            // The form an inverse takes: the mode first, then the values under its declarations.
            {"CountWithARestoredValue",
             ids::idle,
             {E::SetMode{LoopMode::count, Restore{{count, ScalarValue::integer(3)}}}},
             {C::SetMode{LoopMode::count, count_spec(), ScalarValue::integer(3)}},
             {E::SetMode{LoopMode::forever, Restore{{count, std::nullopt}}}}},
            {"RestoreAValueInTheHeldMode",
             ids::repeat,
             {E::SetMode{LoopMode::count, Restore{{count, ScalarValue::integer(8)}}}},
             {C::SetMode{LoopMode::count, count_spec(), ScalarValue::integer(8)}},
             {E::SetMode{LoopMode::count, Restore{{count, ScalarValue::integer(4)}}}}},
        },
        child_core_document);
}

TEST(LoopEditApply, TheHeldContentAndModeChangeNothing)
{
    expect_unchanged<LoopEdit>(
        {
            {"NoContentForAnEmptyLoop", ids::idle, {E::ReplaceChild{std::nullopt}}},
            {"HeldMode", ids::repeat, {E::SetMode{LoopMode::count, std::nullopt}}},
            {"HeldForever", ids::idle, {E::SetMode{LoopMode::forever, std::nullopt}}},
            {"HeldModeWithAnEmptyRestoreList", ids::repeat, {E::SetMode{LoopMode::count, Restore{}}}},
            {"HeldModeRestoringTheHeldValue",
             ids::repeat,
             {E::SetMode{LoopMode::count, Restore{{count, ScalarValue::integer(4)}}}}},
        },
        child_core_document);
}

TEST(LoopEditApply, RefusesNewContentUnderAnIdInUse)
{
    expect_refused<LoopEdit>(
        {
            {"TheContentsOwnId",
             ids::repeat,
             {E::ReplaceChild{{{ids::repeated, lead_instance(0.5f)}}}},
             "Instance already exists: " + ids::repeated.to_string()},
            {"LoopEditOfAChoice",
             ids::pick,
             {E::SetMode{LoopMode::count, std::nullopt}},
             "Clip " + ids::pick.to_string() + " is Choice, not Loop"},
        },
        child_core_document);
}

TEST(LoopEditApply, ReplacingTheContentSwapsTheInstanceRecords)
{
    cd::Document document = child_core_document();
    EditOutcome replaced =
        apply_clip_edit(document, ids::repeat,
                        ClipEdit{LoopEdit{E::ReplaceChild{{{new_child, kick_instance(1.0f, 60.0f)}}}}});
    const cd::clip::Clip& clip = *document.clip(ids::repeat);
    EXPECT_EQ(std::get<LoopCore>(clip.core.value()).child, new_child);
    EXPECT_EQ(clip.instances.size(), 1u);
    EXPECT_EQ(clip.instances.at(new_child), kick_instance(1.0f, 60.0f));

    std::optional<ClipEdit> undo = inverse_of(replaced);
    ASSERT_TRUE(undo.has_value());
    EditOutcome undone = apply_clip_edit(document, ids::repeat, *undo);
    // The undo's own inverse takes the new content's record back out.
    EXPECT_EQ(inverse_of(undone),
              (ClipEdit{LoopEdit{E::ReplaceChild{{{new_child, kick_instance(1.0f, 60.0f)}}}}}));
    EXPECT_TRUE(document == child_core_document());
}

} // namespace workspace_project_document_loop_edit_test
