// The bounds a stored value is judged against, read from what its target holds, must be those of the
// target's full declaration.

#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/src/document/validation/declared_bounds.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace document_validation_declared_bounds_test
{

using namespace corvane::document;
using clip::inputs::Input;
using clip::inputs::InputSettings;
using validation::DeclaredBounds;

// The bounds are worked out twice for each row, from the input itself and from its io_spec(), and
// must come out equal. The kind is then compared with declared_kind, a separate reading of the
// same spec, since two bounds that agree could still share a wrong kind.
TEST(DeclaredBoundsTest, AnInputsBoundsAreThoseOfItsDeclaration)
{
    struct Row
    {
        std::string name;
        Input input;
    };
    // The reversed rows give the larger bound first, as in 7 then -3, and set the last flag. The
    // one-value row has both bounds at 4, the narrowest span an integer input can declare.
    const std::vector<Row> rows = {
        {"bool", Input{"On", "", {InputSettings::Bool{true}}}},
        {"integer", Input{"Steps", "", {InputSettings::Integer{2, -3, 7, false}}}},
        {"integer reversed", Input{"Steps", "", {InputSettings::Integer{2, 7, -3, true}}}},
        {"integer of one value", Input{std::nullopt, "", {InputSettings::Integer{4, 4, 4, false}}}},
        {"decimal", Input{"Level", "", {InputSettings::Decimal{0.5f, 0.0f, 1.0f, false}}}},
        {"decimal reversed", Input{"Level", "", {InputSettings::Decimal{0.5f, 1.0f, -2.5f, true}}}},
        {"decimal unnamed", Input{std::nullopt, "", {InputSettings::Decimal{-1.0f, -8.0f, -0.25f, false}}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const DeclaredBounds from_declaration = validation::bounds_of(row.input.io_spec());
        EXPECT_EQ(validation::bounds_of(row.input), from_declaration);
        EXPECT_EQ(from_declaration.kind, clip::declared_kind(row.input.io_spec()));
    }
}

// A tempo is a decimal in [20, 999]; a NaN is outside any span.
TEST(DeclaredBoundsTest, ATempoOutsideTwentyTo999IsOutOfSpan)
{
    const DeclaredBounds tempo = validation::tempo_context_bounds();
    EXPECT_EQ(tempo.kind, ValueKind::decimal);
    // Both ends belong to the span, so 20 and 999 pass while 19.5 and 999.5 do not. NaN compares
    // false with everything, so a test that only asked whether the value is below 20 or above 999
    // would let it through.
    const std::vector<std::pair<float, bool>> rows = {
        {19.5f, true},   {20.0f, false}, {120.0f, false},
        {999.0f, false}, {999.5f, true}, {std::numeric_limits<float>::quiet_NaN(), true}};
    for (const auto& [value, outside] : rows)
    {
        SCOPED_TRACE(value);
        EXPECT_EQ(validation::out_of_span(tempo, ScalarValue::decimal(value)), outside);
    }
}

} // namespace document_validation_declared_bounds_test
