// Held core input values after a core changes, values clamped to a declaration, and outputs named after
// identifiers.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/output_id_of.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace document_clip_core_values_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using core::choice::ChoiceCore;
using core::choice::ChoiceMode;
using corvane_test::id_of;

// Exercises values held for a core's inputs, range clamping and the text of output ids. The
// removal tests build a clip, write to its core_input_values directly, then hand a list of ids to
// drop_undeclared_core_values and compare both the returned pairs and what stays held. The
// clamping test runs a table of declarations against values, and the last test compares the two
// ways of making an output id.
CoreInputId id(std::string_view text)
{
    return CoreInputId::checked(text);
}

TEST(DropUndeclaredCoreValues, AfterAChoiceChangesMode)
{
    const InstanceId first = id_of<InstanceId>(0x01);
    const InstanceId second = id_of<InstanceId>(0x02);
    Clip clip =
        Clip::create(std::nullopt, core::AnyClipCore(ChoiceCore{{first, second}, {ChoiceMode::Selection{}}}));
    clip.core_input_values.insert_or_assign(id("selection"), ScalarValue::integer(1));
    // This reference points into the clip's own core, so setting the mode through it changes the
    // clip in place.
    auto& choice = std::get<ChoiceCore>(clip.core.value());
    const ChoiceMode random{ChoiceMode::Random{7}};
    // The list has to be taken before the mode is replaced: the call receives the new mode as its
    // argument and can learn the old one from the core alone. The drop further down removes the
    // selection value, so its id is in this list.
    const std::vector<CoreInputId> leaving = choice.selection_options(random);
    choice.mode = random;

    // The new mode's ids are declared now; nothing holds them yet.
    const CoreInputId weight = ChoiceCore::weight_input_id(first);
    const std::vector<CoreInputId> still_declared = {weight};
    // The selection value is undeclared by now too, but it isn't in this list, so it is neither
    // reported nor removed. Callers must pass the ids that may have gone stale.
    EXPECT_TRUE(clip.drop_undeclared_core_values(still_declared).empty());

    const auto dropped = clip.drop_undeclared_core_values(leaving);
    EXPECT_EQ(dropped,
              (std::vector<std::pair<CoreInputId, ScalarValue>>{{id("selection"), ScalarValue::integer(1)}}));
    EXPECT_TRUE(clip.core_input_values.empty());
    // A second call finds nothing held.
    EXPECT_TRUE(clip.drop_undeclared_core_values(leaving).empty());
}

TEST(DropUndeclaredCoreValues, KeepsDeclaredAndAnswersInListOrder)
{
    // The test never inserts a condition value, yet the last check finds it held as true, so it is
    // already there once the clip is created.
    Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::loop::LoopCore{}));
    // Values the forever loop does not declare, as a stale edit might leave them.
    clip.core_input_values.insert_or_assign(id("count"), ScalarValue::integer(3));
    clip.core_input_values.insert_or_assign(id("stale"), ScalarValue::decimal(0.5f));
    // Four situations in one list: stale and count are held but undeclared, condition is held and
    // declared, and missing isn't held. Stale stands before count, the reverse of their insertion,
    // so the expected result can only follow the list's order.
    const std::vector<CoreInputId> ids = {id("stale"), id("condition"), id("missing"), id("count")};
    const auto dropped = clip.drop_undeclared_core_values(ids);
    EXPECT_EQ(dropped,
              (std::vector<std::pair<CoreInputId, ScalarValue>>{{id("stale"), ScalarValue::decimal(0.5f)},
                                                                {id("count"), ScalarValue::integer(3)}}));
    EXPECT_EQ(clip.core_input_values,
              (base::FlatMap<CoreInputId, ScalarValue>{{id("condition"), ScalarValue::boolean(true)}}));
}

TEST(ClampValue, EachDeclarationKind)
{
    using io::CoreInputSpec;
    const CoreInputSpec flag{io::BoolInput{"On", false}};
    const CoreInputSpec integer{io::IntegerInput("Steps", 2).ranged(1, 8)};
    const CoreInputSpec from_zero{io::IntegerInput("Count", 2).with_min(0)};
    const CoreInputSpec decimal{io::NumberInput("Rate", 1.0f).with_range(-0.5f, 2.5f)};
    const CoreInputSpec unbounded{io::NumberInput("Free", 0.0f)};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // A reference to one of the locals above, which must outlive the table.
        const CoreInputSpec& declaration;
        ScalarValue value;
        ScalarValue clamped;
    };
    // Clamping changes a value only when its kind matches the declaration. With the range 1 to 8,
    // integer 9 becomes 8, but decimal 99 comes back untouched, and a bool declaration lets
    // integer 9 through.
    const Case cases[] = {
        {"bool stays", flag, ScalarValue::boolean(true), ScalarValue::boolean(true)},
        {"bool takes any kind", flag, ScalarValue::integer(9), ScalarValue::integer(9)},
        {"integer below", integer, ScalarValue::integer(0), ScalarValue::integer(1)},
        {"integer above", integer, ScalarValue::integer(9), ScalarValue::integer(8)},
        {"integer inside", integer, ScalarValue::integer(8), ScalarValue::integer(8)},
        {"integer given a decimal", integer, ScalarValue::decimal(99.0f), ScalarValue::decimal(99.0f)},
        {"integer given a bool", integer, ScalarValue::boolean(false), ScalarValue::boolean(false)},
        {"integer min only", from_zero, ScalarValue::integer(-5), ScalarValue::integer(0)},
        {"integer no max", from_zero, ScalarValue::integer(16777216), ScalarValue::integer(16777216)},
        {"decimal below", decimal, ScalarValue::decimal(-1.0f), ScalarValue::decimal(-0.5f)},
        {"decimal above", decimal, ScalarValue::decimal(3.0f), ScalarValue::decimal(2.5f)},
        {"decimal inside", decimal, ScalarValue::decimal(0.25f), ScalarValue::decimal(0.25f)},
        {"decimal given an integer", decimal, ScalarValue::integer(-7), ScalarValue::integer(-7)},
        {"decimal unbounded", unbounded, ScalarValue::decimal(-1e9f), ScalarValue::decimal(-1e9f)},
        {"decimal infinity", decimal, ScalarValue::decimal(std::numeric_limits<float>::infinity()),
         ScalarValue::decimal(2.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.declaration.clamp_value(c.value), c.clamped);
    }
    // NaN stays out of the table because a float NaN is unequal even to itself. Clamping passes it
    // on, whereas infinity is cut to the maximum of 2.5.
    const ScalarValue not_a_number = decimal.clamp_value(ScalarValue::decimal(nan));
    // Asserted rather than expected, since the next line dereferences the pointer.
    ASSERT_NE(not_a_number.as_decimal(), nullptr);
    EXPECT_TRUE(std::isnan(*not_a_number.as_decimal()));
}

TEST(OutputIdOf, HyphenatedText)
{
    const ChannelId channel = id_of<ChannelId>(0xc1);
    EXPECT_EQ(core::output_id_of(channel).view(), "c1c1c1c1-c1c1-c1c1-c1c1-c1c1c1c1c1c1");
    EXPECT_EQ(core::output_id_of(channel), core::output_id_of(channel.uuid));
}

} // namespace document_clip_core_values_test
