// Declarations: the depth bound each builder step resolves, and bindings.

#include "corvane/src/document/clip/io/core_input_spec.h"

#include <gtest/gtest.h>

namespace document_clip_io_core_input_spec_test
{

using namespace corvane::document::clip::io;

// Builds input declarations through chained steps and checks the modulation depth they end up
// with, then compares input bindings for equality. A depth taken from the span depends on the
// range, so setting a range afterwards changes it, while modulated_within states its bounds
// outright.
TEST(CoreInputSpec, DepthBounds)
{
    NumberInput plain("Gain", 0.5f);
    EXPECT_EQ(plain.depth_interval(), std::nullopt);
    // The chain moves from plain, so plain must not be read after this. The span 2 - 0 gives -2 to
    // 2.
    EXPECT_EQ(std::move(plain).with_range(0.0f, 2.0f).modulated_from_span(0.0f).depth_interval(),
              (std::pair{-2.0f, 2.0f}));
    // The start depth may sit on either end of the bound.
    EXPECT_EQ(NumberInput("Pan", 0.0f).modulated_within(-1.0f, -1.0f, 1.0f).start_depth(), -1.0f);
    EXPECT_EQ(NumberInput("Pan", 0.0f).modulated_within(1.0f, -1.0f, 1.0f).depth_interval(),
              (std::pair{-1.0f, 1.0f}));
    // A range after a span bound re-resolves it.
    EXPECT_EQ(NumberInput("Rate", 1.0f)
                  .with_range(0.0f, 4.0f)
                  .modulated_from_span(2.0f)
                  .with_range(0.0f, 8.0f)
                  .depth_interval(),
              (std::pair{-8.0f, 8.0f}));
    // Integer spans become floats first.
    EXPECT_EQ(IntegerInput("Steps", 0).ranged(10, -6).modulated_from_span(16.0f).depth_interval(),
              (std::pair{-16.0f, 16.0f}));
    // Bounds given in reverse are put in order: 10 and -6 become min -6, with the span of 16 used
    // above.
    EXPECT_EQ(IntegerInput("Steps", 0).ranged(10, -6).min(), -6);

    CoreInputSpec declaration{IntegerInput("Count", 2)};
    EXPECT_EQ(declaration.name(), "Count");
    EXPECT_EQ((CoreInputSpec{BoolInput{"On", true}}).name(), "On");
}

TEST(InputBinding, Equality)
{
    using corvane::document::CoreInputId;
    using corvane::document::InputPath;
    InputPath path{InputPath::CoreInput{CoreInputId::checked("bpm")}};
    EXPECT_EQ((InputBinding{InputBinding::Number{path, 120.0, 120.0}}),
              (InputBinding{InputBinding::Number{path, 120.0, 120.0}}));
    // The paths and first numbers match, so the second number alone must make the bindings
    // unequal.
    EXPECT_NE((InputBinding{InputBinding::Number{path, 120.0, 121.0}}),
              (InputBinding{InputBinding::Number{path, 120.0, 120.0}}));
    EXPECT_NE((InputBinding{InputBinding::Bool{true}}), (InputBinding{InputBinding::Bool{false}}));
}

} // namespace document_clip_io_core_input_spec_test
