// Restore lists written into a clip: each entry set or removed over a held or absent value, with the record
// that undoes it, and the stored bits of an equal value left as they were.

#include "backend/src/workspace/project/document/core_input_values.h"
#include "corvane/src/document/clip/core/loop/loop_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace workspace_project_document_core_input_values_test
{

using namespace backend::workspace::project::document;
namespace cd = corvane::document;
using cd::ScalarValue;
using Restore = std::vector<CoreInputValueChange>;

const cd::CoreInputId count = cd::CoreInputId::checked("count");
const cd::CoreInputId condition = cd::CoreInputId::checked("condition");

// A counting loop holding "count" 4 and no "condition".
cd::clip::Clip counting_loop()
{
    using cd::clip::core::loop::LoopCore;
    cd::clip::Clip clip =
        cd::clip::Clip::create("Loop", LoopCore{std::nullopt, cd::clip::core::loop::LoopMode::count});
    clip.core_input_values.insert_or_assign(count, ScalarValue::integer(4));
    clip.core_input_values.erase(condition);
    return clip;
}

TEST(ApplyCoreInputValues, RecordsWhatUndoesEachEntry)
{
    const struct
    {
        const char* name;
        Restore values;
        Restore undo;
        // What the clip holds afterwards.
        std::optional<ScalarValue> count;
        std::optional<ScalarValue> condition;
    } rows[] = {
        {"SetOverAbsent",
         {{condition, ScalarValue::boolean(false)}},
         {{condition, std::nullopt}},
         ScalarValue::integer(4),
         ScalarValue::boolean(false)},
        {"SetOverEqual", {{count, ScalarValue::integer(4)}}, {}, ScalarValue::integer(4), std::nullopt},
        {"SetOverDifferent",
         {{count, ScalarValue::integer(9)}},
         {{count, ScalarValue::integer(4)}},
         ScalarValue::integer(9),
         std::nullopt},
        // Another kind is another value, whatever the number.
        {"SetOverAnotherKind",
         {{count, ScalarValue::decimal(4.0f)}},
         {{count, ScalarValue::integer(4)}},
         ScalarValue::decimal(4.0f),
         std::nullopt},
        {"RemoveHeld",
         {{count, std::nullopt}},
         {{count, ScalarValue::integer(4)}},
         std::nullopt,
         std::nullopt},
        {"RemoveAbsent", {{condition, std::nullopt}}, {}, ScalarValue::integer(4), std::nullopt},
        // Records in list order; an equal entry among them records nothing.
        {"SeveralInListOrder",
         {{condition, ScalarValue::boolean(true)}, {count, ScalarValue::integer(4)}, {count, std::nullopt}},
         {{condition, std::nullopt}, {count, ScalarValue::integer(4)}},
         std::nullopt,
         ScalarValue::boolean(true)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::clip::Clip clip = counting_loop();
        EXPECT_EQ(apply_core_input_values(clip, row.values), row.undo);
        EXPECT_EQ(held_core_input_value(clip, count), row.count);
        EXPECT_EQ(held_core_input_value(clip, condition), row.condition);

        // The record, applied in its own order, undoes the list.
        (void)apply_core_input_values(clip, row.undo);
        EXPECT_TRUE(clip == counting_loop());
    }
}

TEST(ApplyCoreInputValues, AnEqualDecimalKeepsItsStoredBits)
{
    cd::clip::Clip clip = counting_loop();
    const cd::CoreInputId weight = cd::CoreInputId::checked("weight");
    clip.core_input_values.insert_or_assign(weight, ScalarValue::decimal(-0.0f));
    EXPECT_TRUE(apply_core_input_values(clip, {{weight, ScalarValue::decimal(0.0f)}}).empty());
    EXPECT_TRUE(std::signbit(*clip.core_input_values.at(weight).as_decimal()));
}

} // namespace workspace_project_document_core_input_values_test
