// Clip inputs: merging settings (accepted, clamped and refused, in check order) and their declarations.

#include "corvane/src/document/clip/inputs/input.h"

#include <gtest/gtest.h>

#include <limits>

namespace document_clip_inputs_input_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using namespace corvane::document::clip::inputs;
using S = InputSettings;
using X = InputSetting;

// Exercises merging one setting into an input's settings, the wording of refusals, and the
// declaration an input makes from its settings. The short helpers build settings and scalar values
// so that table rows stay readable. In the merge table, merge_clamped edits the settings passed to
// it and returns an outcome, and the loop checks either the edited settings or the error together
// with the unchanged settings. The declaration test then turns whole inputs into specs and reads
// back name, bounds, default and modulation depth.
X bipolar(bool value)
{
    return {X::Bipolar{value}};
}
X default_to(ScalarValue value)
{
    return {X::Default{value}};
}
X min_to(ScalarValue value)
{
    return {X::Min{value}};
}
X max_to(ScalarValue value)
{
    return {X::Max{value}};
}
// Taking a 32-bit integer lets 16777217 reach the merge exactly. As a float it would round to
// 16777216 and no longer test the limit.
ScalarValue i(std::int32_t value)
{
    return ScalarValue::integer(value);
}
ScalarValue d(float value)
{
    return ScalarValue::decimal(value);
}
ScalarValue b(bool value)
{
    return ScalarValue::boolean(value);
}

struct MergeCase
{
    const char* name;
    S before;
    X setting;
    // The settings after, or the refusal (the settings then stay as before).
    std::optional<S> after;
    // A row fills exactly one of after and refused. The loop dereferences after whenever refused
    // is empty, so a row with neither would read an empty optional.
    std::optional<InputSettingError> refused;
};

TEST(InputSetting, MergeClampedOverEachKindAndSetting)
{
    using E = InputSettingError;
    // Infinity is refused as a setting, while a huge finite value such as 1e30 is accepted and
    // clamped to the maximum of 1.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const S boolean{S::Bool{false}};
    // The members are default, min, max and the bipolar flag, in that order, and the same order
    // holds for the decimal settings.
    const S integer{S::Integer{8, 0, 10, false}};
    const S decimal{S::Decimal{0.5f, 0.0f, 1.0f, false}};
    // A min above max is accepted, so no default can satisfy both bounds, and the bound applied
    // last wins. Raising min to 20 over a max of 5 leaves the default at 5. Setting the default to
    // 30 with min 20 and max 5 gives 20, and lowering max to -2 under a min of 0 gives 0. A
    // decimal range is refused when max minus min leaves the float range: -3e38 to 3e38 spans
    // 6e38, above the float limit of about 3.4e38.
    const MergeCase cases[] = {
        {"bool default", boolean, default_to(b(true)), S{S::Bool{true}}, {}},
        {"bool bipolar", boolean, bipolar(true), {}, E::wrong_kind},
        {"bool default integer", boolean, default_to(i(1)), {}, E::wrong_kind},
        {"bool min", boolean, min_to(b(true)), {}, E::wrong_kind},
        {"bool max", boolean, max_to(b(false)), {}, E::wrong_kind},

        {"integer bipolar", integer, bipolar(true), S{S::Integer{8, 0, 10, true}}, {}},
        {"integer default inside", integer, default_to(i(3)), S{S::Integer{3, 0, 10, false}}, {}},
        {"integer default clamped", integer, default_to(i(-4)), S{S::Integer{0, 0, 10, false}}, {}},
        {"integer max pulls default", integer, max_to(i(5)), S{S::Integer{5, 0, 5, false}}, {}},
        {"integer min above max",
         S{S::Integer{5, 0, 5, false}},
         min_to(i(20)),
         S{S::Integer{5, 20, 5, false}},
         {}},
        {"integer min above max clamps",
         S{S::Integer{8, 20, 5, false}},
         default_to(i(30)),
         S{S::Integer{20, 20, 5, false}},
         {}},
        {"integer at the exact limit",
         integer,
         max_to(i(16777216)),
         S{S::Integer{8, 0, 16777216, false}},
         {}},
        {"integer at the negative limit",
         integer,
         min_to(i(-16777216)),
         S{S::Integer{8, -16777216, 10, false}},
         {}},
        {"integer past the exact limit", integer, default_to(i(16777217)), {}, E::beyond_exact_integer},
        {"integer past the negative limit", integer, min_to(i(-16777217)), {}, E::beyond_exact_integer},
        {"integer decimal value", integer, default_to(d(3.0f)), {}, E::wrong_kind},
        {"integer bool value", integer, max_to(b(true)), {}, E::wrong_kind},

        {"decimal bipolar", decimal, bipolar(true), S{S::Decimal{0.5f, 0.0f, 1.0f, true}}, {}},
        {"decimal default clamped",
         decimal,
         default_to(d(1e30f)),
         S{S::Decimal{1.0f, 0.0f, 1.0f, false}},
         {}},
        {"decimal min pulls default",
         decimal,
         min_to(d(0.75f)),
         S{S::Decimal{0.75f, 0.75f, 1.0f, false}},
         {}},
        {"decimal max below min", decimal, max_to(d(-2.0f)), S{S::Decimal{0.0f, 0.0f, -2.0f, false}}, {}},
        {"decimal integer value", decimal, default_to(i(1)), {}, E::wrong_kind},
        {"decimal infinite", decimal, max_to(d(inf)), {}, E::not_finite},
        {"decimal NaN", decimal, default_to(d(nan)), {}, E::not_finite},
        {"decimal span overflows on min",
         S{S::Decimal{0.0f, -1.0f, 3e38f, false}},
         min_to(d(-3e38f)),
         {},
         E::span_overflows},
        {"decimal span overflows on max",
         S{S::Decimal{0.0f, -3e38f, 1.0f, false}},
         max_to(d(3e38f)),
         {},
         E::span_overflows},
        // The kind is checked before finiteness.
        {"decimal NaN on a bool input", boolean, default_to(d(nan)), {}, E::wrong_kind},
    };
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy per row, because the merge writes into it and c.before is still needed for
        // comparison.
        S settings = c.before;
        auto outcome = c.setting.merge_clamped(settings);
        if (c.refused)
        {
            // Stops the test here on an unexpected success, so that error() isn't asked of an
            // outcome without one.
            ASSERT_FALSE(outcome.ok());
            EXPECT_EQ(outcome.error(), *c.refused);
            EXPECT_EQ(settings, c.before);
        }
        else
        {
            ASSERT_TRUE(outcome.ok());
            EXPECT_EQ(settings, *c.after);
        }
    }
}

TEST(InputSetting, RefusalTexts)
{
    using E = InputSettingError;
    // The wording is compared exactly, so a changed message must be changed here too. The limit is
    // 2 to the power of 24, up to which a 32-bit float represents each whole number.
    const std::pair<E, const char*> cases[] = {
        {E::wrong_kind, "this kind of input has no such setting, or not of this value type"},
        {E::not_finite, "the value isn't a finite number"},
        {E::span_overflows, "the span between min and max is too wide to represent"},
        {E::beyond_exact_integer, "the value is beyond the \u00b116777216 a whole number holds exactly"},
    };
    for (auto [error, text] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(message(error), text);
        // The refusal text is the bare message behind a fixed prefix.
        EXPECT_EQ(refusal_text(error), std::string("Input setting refused: ") + text);
    }
}

TEST(Input, IoSpecDeclarations)
{
    Input unnamed{std::nullopt, "", S{S::Bool{true}}};
    // An input without a name is declared as "Input", and its current default carries over into
    // the declaration.
    EXPECT_EQ(unnamed.io_spec(), (io::CoreInputSpec{io::BoolInput{"Input", true}}));

    // A reversed range declares the same bound as the ordered one.
    for (auto [min, max] : {std::pair{2, 10}, std::pair{10, 2}})
    {
        SCOPED_TRACE(min);
        Input input{"Steps", "", S{S::Integer{4, min, max, false}}};
        // std::get throws if the declaration is of another kind, which fails the test.
        auto declaration = std::get<io::IntegerInput>(input.io_spec().value);
        EXPECT_EQ(declaration.name(), "Steps");
        EXPECT_EQ(declaration.min(), 2);
        EXPECT_EQ(declaration.max(), 10);
        EXPECT_EQ(declaration.default_value(), 4);
        EXPECT_EQ(declaration.start_depth(), 0.0f);
        // The depth reaches one full span either way: 10 - 2 = 8 gives -8 to 8. The bipolar flag
        // is off here and on in the decimal loop, and both get a symmetric interval.
        EXPECT_EQ(declaration.depth_interval(), (std::pair{-8.0f, 8.0f}));
    }
    for (auto [min, max] : {std::pair{-0.5f, 1.5f}, std::pair{1.5f, -0.5f}})
    {
        SCOPED_TRACE(min);
        Input input{std::nullopt, "what it does", S{S::Decimal{1.0f, min, max, true}}};
        auto declaration = std::get<io::NumberInput>(input.io_spec().value);
        EXPECT_EQ(declaration.name(), "Input");
        EXPECT_EQ(declaration.min(), -0.5f);
        EXPECT_EQ(declaration.max(), 1.5f);
        EXPECT_EQ(declaration.drag(), std::nullopt);
        EXPECT_EQ(declaration.default_value(), 1.0f);
        EXPECT_EQ(declaration.start_depth(), 0.0f);
        // The span is 1.5 - (-0.5) = 2, hence -2 to 2. These values are exact in binary, so plain
        // equality works.
        EXPECT_EQ(declaration.depth_bound(), (io::DepthBound{io::DepthBound::Within{-2.0f, 2.0f}}));
    }
}

} // namespace document_clip_inputs_input_test
