// The bounds a stored value is judged against, read from what its target holds, must be those of the
// target's full declaration.

#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/src/document/validation/declared_bounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace document_validation_declared_bounds_test
{

using namespace corvane::document;
using clip::inputs::Input;
using clip::inputs::InputSettings;
using validation::DeclaredBounds;

TEST(DeclaredBoundsTest, AnInputsBoundsAreThoseOfItsDeclaration)
{
    struct Row
    {
        std::string name;
        Input input;
    };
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

TEST(DeclaredBoundsTest, TheTemposBoundsAreThoseOfItsDeclaration)
{
    EXPECT_EQ(validation::tempo_context_bounds(), validation::bounds_of(clip::tempo_context_declaration()));
}

} // namespace document_validation_declared_bounds_test
