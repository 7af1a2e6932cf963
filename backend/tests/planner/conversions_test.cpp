// The planner's shared conversions: beat values to ticks at the limits, the finiteness refusals, palette
// colours, default clip names and the planner's kind refusals, each with its text.

#include "backend/src/planner/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace planner_conversions_test
{

namespace cd = corvane::document;
using backend::planner::beats_from_value;
using backend::planner::PlannerKindCheck;
using backend::planner::require_finite;
using backend::workspace::project::MutationError;
using cd::clip::core::ClipCoreKind;
using cd::clip::modulation::ModulationMapping;

// Checks small planner helpers by running tables of inputs through them and comparing the stored
// number, colour, name or refusal text. The beat and finiteness tables share one refusal text, so
// a caller sees the same message whether a number is infinite, not a number or too large for the
// tick range. The tests share nothing but these constants and can run in any order.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// The exact wording counts: the first two tests compare it with the user message character by
// character.
constexpr const char* invalid_value_text = "Invalid value type for target";

// The double nearest 2^62 ticks in beats; its exact product lies 29.8 ticks past the limit, that of the
// double below it 562.3 ticks inside.
const double limit_beats = 4611686018427387904.0 / 1241856000.0;
// The neighbouring double towards zero, so no double lies between an accepted value and a refused
// one.
const double inside_limit_beats = std::nextafter(limit_beats, 0.0);

// Rounding is to the nearest tick with halves away from zero, and the range is symmetric: a
// refused positive value has its negative refused as well.
TEST(BeatsFromValue, RoundsExactlyAndRefusesWhatHasNoPlace)
{
    struct Case
    {
        const char* name;
        double value;
        std::optional<std::int64_t> ticks; // none: refused
    };
    // 2^-12 beats is exactly 303187.5 ticks.
    const double half_tick_beats = std::ldexp(1.0, -12);
    // One beat is 1,241,856,000 ticks. Near 2^62 a plain double product is too coarse: doubles
    // just below it are 512 apart, so it could not give the expected 4,611,686,018,427,387,342,
    // which is 2^62 - 562. Just above, the spacing is 1024, so an excess of 29.8 ticks would round
    // back to the limit itself and hide that the value is past it.
    const Case cases[] = {
        {"one beat", 1.0, 1'241'856'000},
        {"minus one beat", -1.0, -1'241'856'000},
        {"half a beat", 0.5, 620'928'000},
        {"minus half a beat", -0.5, -620'928'000},
        {"a third, inexact in binary", 1.0 / 3.0, 413'952'000},
        {"two and a quarter", 2.25, 2'794'176'000},
        {"a half tick rounds away from zero", half_tick_beats, 303'188},
        {"a negative half tick too", -half_tick_beats, -303'188},
        {"just under a half tick rounds down", std::nextafter(half_tick_beats, 0.0), 303'187},
        {"zero", 0.0, 0},
        {"minus zero", -0.0, 0},
        {"less than half a tick", 1e-300, 0},
        {"the last value inside the limit", inside_limit_beats, 4'611'686'018'427'387'342},
        {"and below it", -inside_limit_beats, -4'611'686'018'427'387'342},
        {"the first value past the limit", limit_beats, std::nullopt},
        {"and below it", -limit_beats, std::nullopt},
        {"far past the limit", 1e300, std::nullopt},
        {"infinity", infinity, std::nullopt},
        {"minus infinity", -infinity, std::nullopt},
        {"not a number", not_a_number, std::nullopt},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto beats = beats_from_value(row.value);
        // A mismatch ends the whole test here, so neither branch below reads a value or an error
        // that the result does not hold. Later rows then go unchecked.
        ASSERT_EQ(beats.ok(), row.ticks.has_value());
        if (row.ticks)
        {
            EXPECT_EQ(beats->ticks, *row.ticks);
        }
        else
        {
            EXPECT_EQ(beats.error().user_message(), invalid_value_text);
        }
    }
}

// Covers the overloads for plain numbers, scalar values and modulation mappings. Values without a
// fractional number in them, such as integers, bools and switches, have nothing to refuse and
// pass.
TEST(RequireFinite, RefusesOnlyNumbersThatAreNotFinite)
{
    struct Case
    {
        const char* name;
        // Filled while the table is built, so the calls have all run before the loop starts and
        // the loop only compares.
        base::Result<void, MutationError> result;
        bool refused;
    };
    // Narrowing to float keeps infinity infinite and not-a-number as it is, so the float rows test
    // the same conditions as the double ones. The infinite decimal is negative, so both signs are
    // covered.
    const Case cases[] = {
        {"a pitch", require_finite(60.5), false},
        {"an infinite velocity", require_finite(static_cast<float>(infinity)), true},
        {"a pitch that is not a number", require_finite(not_a_number), true},
        {"a decimal", require_finite(cd::ScalarValue::decimal(-3.5f)), false},
        {"an infinite decimal", require_finite(cd::ScalarValue::decimal(-static_cast<float>(infinity))),
         true},
        {"a decimal that is not a number",
         require_finite(cd::ScalarValue::decimal(static_cast<float>(not_a_number))), true},
        {"an integer", require_finite(cd::ScalarValue::integer(-7)), false},
        {"a bool", require_finite(cd::ScalarValue::boolean(true)), false},
        {"a depth", require_finite(ModulationMapping{ModulationMapping::Number{-2.0f}}), false},
        {"a depth that is not a number",
         require_finite(ModulationMapping{ModulationMapping::Number{static_cast<float>(not_a_number)}}),
         true},
        {"a switch", require_finite(ModulationMapping{ModulationMapping::Bool{}}), false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.result.ok(), !row.refused);
        if (row.refused)
        {
            EXPECT_EQ(row.result.error().user_message(), invalid_value_text);
        }
    }
}

// An index past 15 falls back to 0; it is neither clamped nor wrapped. The 255 row tells these
// apart, since both clamping and taking the remainder by 16 would give 15.
TEST(PaletteColor, KeepsTheSixteenPaletteIndicesAndMapsTheRestToTheFirst)
{
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {7, 7}, {15, 15}, {16, 0}, {255, 0}};
    // The index is printed as an int because a std::uint8_t would stream as a character.
    for (const auto& [index, stored] : cases)
        EXPECT_EQ(backend::planner::palette_color({index}).palette_index, stored) << int(index);
}

TEST(DefaultClipName, NamesEveryKind)
{
    const std::pair<ClipCoreKind, std::string> cases[] = {
        {ClipCoreKind::audio, "Audio"},       {ClipCoreKind::stack, "Stack"},
        {ClipCoreKind::sequence, "Sequence"}, {ClipCoreKind::choice, "Choice"},
        {ClipCoreKind::loop, "Loop"},         {ClipCoreKind::notes, "Notes"},
        {ClipCoreKind::timeline, "Timeline"},
    };
    for (const auto& [kind, name] : cases)
        EXPECT_EQ(backend::planner::default_clip_name(kind), name);
}

// The texts are matched exactly, including the capitals: Choice and Loop have one, timeline does
// not.
TEST(WrongClipKind, WordsThePlannersOwnKindChecks)
{
    const std::pair<PlannerKindCheck, std::string> cases[] = {
        {PlannerKindCheck::choice, "clip is not a Choice"},
        {PlannerKindCheck::loop, "clip is not a Loop"},
        {PlannerKindCheck::timeline, "clip is not a timeline"},
    };
    for (const auto& [kind, text] : cases)
        EXPECT_EQ(backend::planner::wrong_clip_kind(kind).user_message(), text);
}

} // namespace planner_conversions_test
