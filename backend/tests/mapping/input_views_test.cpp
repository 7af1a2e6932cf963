/*
 * Checks how a clip input's declaration becomes the parameter view of the protocol. Each row pairs
 * a declaration with the whole view expected from it; the loop first binds the declaration's
 * modulation depth through `ModulationDepth::bound_of` and hands the result to `input_param_view`.
 * The rows cover a bool, integers and decimals, with and without a depth.
 */
#include "backend/src/mapping/input_views.h"

#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/clip/modulation/resolved_input.h"

#include <gtest/gtest.h>

namespace mapping_input_views_test
{

using backend::mapping::input_param_view;
using backend::protocol::answer::DragSpec;
using backend::protocol::answer::InputParamView;
using backend::protocol::answer::ModulationRangeView;
using backend::protocol::answer::PlainFormat;
using backend::protocol::answer::ValueScale;
using corvane::document::ScalarValue;
using corvane::document::clip::io::BoolInput;
using corvane::document::clip::io::CoreInputSpec;
using corvane::document::clip::io::IntegerInput;
using corvane::document::clip::io::NumberInput;
using corvane::document::clip::modulation::ModulationDepth;

struct InputCase
{
    const char* name;
    CoreInputSpec declaration;
    InputParamView expected;
};

TEST(MapInputParamView, FollowsTheDeclarationsKind)
{
    // Expected for the decimals' own drag and, where one has a depth, for the depth too.
    const DragSpec drag{ValueScale::linear, 0.5f, 3.0f};
    // A depth taken from the span reaches as far as the whole range either way: -3 to 3 spans 6,
    // so the bounds are -6 and 6, starting at 1. A stated depth keeps its own bounds, -2 to 4,
    // though the range is 1 to 5. A limit that was not declared stays absent.
    const InputCase cases[] = {
        {"Bool", {BoolInput{"Mute", true}}, {"Mute", ScalarValue::boolean(true), {}, {}, {}, {}}},
        // An integer has no drag, so neither has its depth.
        {"IntegerWithDepthFromItsSpan",
         {IntegerInput("Steps", 2).ranged(-3, 3).modulated_from_span(1.0f)},
         {"Steps",
          ScalarValue::integer(2),
          -3.0f,
          3.0f,
          ModulationRangeView{-6.0f, 6.0f, 1.0f, PlainFormat{}, {}},
          {}}},
        {"IntegerWithoutMax",
         {IntegerInput("Count", 0).with_min(0)},
         {"Count", ScalarValue::integer(0), 0.0f, {}, {}, {}}},
        {"DecimalWithStatedDepthDraggedAsTheValue",
         {NumberInput("Drive", 3.0f)
              .with_range(1.0f, 5.0f)
              .with_drag(0.5f, 3.0f)
              .modulated_within(0.5f, -2.0f, 4.0f)},
         {"Drive", ScalarValue::decimal(3.0f), 1.0f, 5.0f,
          ModulationRangeView{-2.0f, 4.0f, 0.5f, PlainFormat{}, drag}, drag}},
        {"DecimalWithoutDepth",
         {NumberInput("Level", 0.5f).with_range(0.0f, 1.0f).with_drag(0.5f, 3.0f)},
         {"Level", ScalarValue::decimal(0.5f), 0.0f, 1.0f, {}, drag}},
    };
    for (const InputCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input_param_view(ModulationDepth::bound_of(c.declaration)), c.expected);
    }
}

} // namespace mapping_input_views_test
