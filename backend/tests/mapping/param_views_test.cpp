/*
 * Checks how a device parameter, given as its id, descriptor and held value, becomes the view that
 * describes it. Number parameters are built by `number_param`, run through `param_view` row by row
 * and compared field by field, with weight on the depth: its bounds, unit and drag depend on the
 * parameter's own range and drag scale. Picks are checked for the index they show when the held
 * one is out of range. The last test takes the other way in, `param_views` over a real `Device`,
 * so the device's own descriptors and values feed the views.
 */
#include "backend/src/mapping/param_views.h"

#include "corvane/src/document/clip/mixer/device/device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mapping_param_views_test
{

using backend::mapping::param_view;
using backend::mapping::param_views;
using backend::protocol::answer::CompressionRatioFormat;
using backend::protocol::answer::DragSpec;
using backend::protocol::answer::FactorFormat;
using backend::protocol::answer::ModulationRangeView;
using backend::protocol::answer::NumberFormat;
using backend::protocol::answer::ParamFormat;
using backend::protocol::answer::ParamView;
using backend::protocol::answer::PickParamView;
using backend::protocol::answer::QuantityParamView;
using backend::protocol::answer::SemitonesFormat;
using backend::protocol::answer::UnitFormat;
using backend::protocol::answer::ValueScale;
using corvane::document::DeviceParamId;
using corvane::document::ScalarValue;
using corvane::document::clip::Drag;
using corvane::document::clip::DragScale;
using corvane::document::clip::LogDepthUnit;
using corvane::document::clip::mixer::device::Device;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::clip::mixer::device::ParamDescriptor;
using corvane::document::clip::mixer::device::ParamQuantity;
using corvane::document::clip::mixer::device::ParamUnit;
using corvane::document::clip::modulation::DepthRange;

// The interval of a depth drag on a logarithmic scale: a tenth of a semitone, counted in octaves.
constexpr float tenth_semitone = 0.008333334f;

const Drag linear_drag{DragScale::linear(), 0.5f, 4.0f};
// Both logarithmic drags state the same interval, 0.1, so both expect `tenth_semitone` for the
// depth: 0.1 / 12 octaves. They differ in the unit the depth is shown in and in their rate, which
// the depth drag takes over unchanged.
const Drag semitone_drag{DragScale::log(LogDepthUnit::semitones), 0.1f, 100.0f};
const Drag factor_drag{DragScale::log(LogDepthUnit::factor), 0.1f, 80.0f};

// A number parameter starting at its minimum, its depth starting at `depth_start`.
ParamDescriptor number_param(ParamUnit unit, float min, float max, Drag drag, float depth_start,
                             std::optional<DepthRange> bound = std::nullopt)
{
    // The default equals `min`, which lets the test tell the default from the value it passes, the
    // middle of the range. Without a `bound` the depth limits are derived from the range.
    return ParamDescriptor("Amount", ScalarValue::decimal(min),
                           ParamQuantity::number({.unit = unit,
                                                  .min = min,
                                                  .max = max,
                                                  .drag = drag,
                                                  .depth_start = depth_start,
                                                  .depth_bound = bound}));
}

struct QuantityCase
{
    const char* name;
    ParamDescriptor descriptor;
    ValueScale shape;
    ParamFormat format;
    // The depth's bounds are checked within a few float steps, as the test computes them in double.
    double depth_min;
    double depth_max;
    float depth_default;
    NumberFormat depth_format;
    DragSpec depth_drag;
};

TEST(MapParamView, QuantityShowsRangeUnitAndDepth)
{
    // The depth on a logarithmic scale is counted in octaves, so the span is the difference of the
    // logarithms: log2(20000) - log2(20) = log2(1000), about 9.97.
    const double log_span = std::log2(20000.0) - std::log2(20.0);
    // A derived depth reaches the full width of the range both ways, wherever the range starts: 20
    // to 200 gives -180 to 180, 1 to 24 gives -23 to 23. Stated bounds are taken as they are, as
    // with -3 to 5. The depth drag is linear even where the parameter drags logarithmically,
    // because the octave count itself is linear. A compression ratio has a format of its own, but
    // its depth is shown in percent.
    const QuantityCase cases[] = {
        {"ExplicitBounds",
         number_param(ParamUnit::decibels(), -10.0f, 10.0f, linear_drag, 1.0f, {{-3.0f, 5.0f}}),
         ValueScale::linear,
         UnitFormat{"dB"},
         -3.0,
         5.0,
         1.0f,
         UnitFormat{"dB"},
         {ValueScale::linear, 0.5f, 4.0f}},
        {"DerivedOnALinearScale",
         number_param(ParamUnit::hertz(), 20.0f, 200.0f, linear_drag, 0.0f),
         ValueScale::linear,
         UnitFormat{"Hz"},
         -180.0,
         180.0,
         0.0f,
         UnitFormat{"Hz"},
         {ValueScale::linear, 0.5f, 4.0f}},
        {"DerivedOnALogScaleInSemitones",
         number_param(ParamUnit::hertz(), 20.0f, 20000.0f, semitone_drag, 1.0f),
         ValueScale::log,
         UnitFormat{"Hz"},
         -log_span,
         log_span,
         1.0f,
         SemitonesFormat{},
         {ValueScale::linear, tenth_semitone, 100.0f}},
        {"ExplicitBoundsOnALogScaleAsFactor",
         number_param(ParamUnit::milliseconds(), 1.0f, 2000.0f, factor_drag, 1.0f, {{-2.0f, 2.0f}}),
         ValueScale::log,
         UnitFormat{"ms"},
         -2.0,
         2.0,
         1.0f,
         FactorFormat{},
         {ValueScale::linear, tenth_semitone, 80.0f}},
        {"Percent",
         number_param(ParamUnit::percent(), 0.0f, 100.0f, linear_drag, 25.0f),
         ValueScale::linear,
         UnitFormat{"%"},
         -100.0,
         100.0,
         25.0f,
         UnitFormat{"%"},
         {ValueScale::linear, 0.5f, 4.0f}},
        {"Semitones",
         number_param(ParamUnit::semitones(), -60.0f, 60.0f, linear_drag, 12.0f),
         ValueScale::linear,
         UnitFormat{"st"},
         -120.0,
         120.0,
         12.0f,
         UnitFormat{"st"},
         {ValueScale::linear, 0.5f, 4.0f}},
        {"OwnLabel",
         number_param(ParamUnit::custom("bits"), 1.0f, 24.0f, linear_drag, 4.0f),
         ValueScale::linear,
         UnitFormat{"bits"},
         -23.0,
         23.0,
         4.0f,
         UnitFormat{"bits"},
         {ValueScale::linear, 0.5f, 4.0f}},
        {"CompressionRatio",
         number_param(ParamUnit::compression_ratio(), 0.0f, 100.0f, linear_drag, 25.0f),
         ValueScale::linear,
         CompressionRatioFormat{},
         -100.0,
         100.0,
         25.0f,
         UnitFormat{"%"},
         {ValueScale::linear, 0.5f, 4.0f}},
    };
    for (const QuantityCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto& number = *c.descriptor.quantity.as_number();
        // For 20 to 200 this is 110, apart from both the default 20 and the maximum, so a mix-up
        // of the three fields shows.
        const float value = (number.min + number.max) / 2.0f;
        const ParamView view =
            param_view(DeviceParamId::checked("amount"), c.descriptor, ScalarValue::decimal(value));
        EXPECT_EQ(view.id, DeviceParamId::checked("amount"));
        EXPECT_EQ(view.name, "Amount");
        EXPECT_FALSE(view.is_primary);
        EXPECT_EQ(view.modulation_shape, c.shape);
        const auto* quantity = std::get_if<QuantityParamView>(&view.kind);
        ASSERT_NE(quantity, nullptr);
        EXPECT_EQ(quantity->value, value);
        EXPECT_EQ(quantity->default_value, number.min);
        EXPECT_EQ(quantity->min, number.min);
        EXPECT_EQ(quantity->max, number.max);
        // The parameter's own drag keeps its interval and rate; the conversion to octaves applies
        // to the depth's drag alone.
        EXPECT_EQ(quantity->drag, (DragSpec{c.shape, number.drag.interval, number.drag.rate}));
        EXPECT_EQ(quantity->format, c.format);
        const ModulationRangeView& depth = quantity->modulation;
        EXPECT_FLOAT_EQ(depth.min, static_cast<float>(c.depth_min));
        EXPECT_FLOAT_EQ(depth.max, static_cast<float>(c.depth_max));
        EXPECT_EQ(depth.default_value, c.depth_default);
        EXPECT_EQ(depth.format, c.depth_format);
        EXPECT_EQ(depth.drag, std::optional<DragSpec>(c.depth_drag));
    }
}

TEST(MapParamView, PickShowsTheIndexItPlays)
{
    // A held index outside the options (a file written by hand) is shown as the option the program plays.
    static constexpr std::string_view labels[] = {"Off", "Soft", "Hard"};
    // The default index 1 is shown by none of the rows below, so a view that fell back to the
    // default for a bad index would fail.
    const ParamDescriptor descriptor("Mode", ScalarValue::integer(1), ParamQuantity::pick(labels));
    const struct
    {
        // The held index is signed and the shown one unsigned, so the limit has to apply before
        // the conversion: -1 converted first would be 4294967295 and end at the last option, 2,
        // instead of 0. The smallest value is written as a subtraction because 2147483648 does not
        // fit a 32-bit `int`.
        std::int32_t held;
        std::uint32_t shown;
    } cases[] = {{0, 0}, {2, 2}, {-1, 0}, {-2147483647 - 1, 0}, {3, 2}, {2147483647, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        const ParamView view =
            param_view(DeviceParamId::checked("mode"), descriptor, ScalarValue::integer(c.held));
        EXPECT_EQ(view.kind, (backend::protocol::answer::ParamKindView{
                                 PickParamView{c.shown, 1, {"Off", "Soft", "Hard"}}}));
    }
}

// The cutoff's depth of 8 octaves either way is stated by the device; derived from 20 to 20000 Hz
// it would be about 9.97.
TEST(MapParamView, PickOnAModulatedParamShowsItsChoices)
{
    // A filter's mode is a pick that a modulation moves through its options.
    Device filter(DeviceKind::filter);
    // Sets mode to 3 against its default of 0, while cutoff keeps its default and so shows 500 as
    // both value and default.
    filter.set_param_value(DeviceParamId::checked("mode"), ScalarValue::integer(3));
    const std::vector<ParamView> views = param_views(filter);
    // Ends the test on a wrong count, since the lines below index into the list. The third view is
    // counted but not compared.
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0], (ParamView{DeviceParamId::checked("mode"), "Mode", false, ValueScale::linear,
                                   PickParamView{3, 0, {"Low-pass", "High-pass", "Band-pass", "Notch"}}}));
    // The primary cutoff states its depth bound, shown in semitones.
    EXPECT_EQ(views[1],
              (ParamView{DeviceParamId::checked("cutoff"), "Cutoff", true, ValueScale::log,
                         QuantityParamView{
                             500.0f, 500.0f, 20.0f, 20000.0f, DragSpec{ValueScale::log, 0.1f, 100.0f},
                             UnitFormat{"Hz"},
                             ModulationRangeView{-8.0f, 8.0f, 1.0f, SemitonesFormat{},
                                                 DragSpec{ValueScale::linear, tenth_semitone, 100.0f}}}}));
}

} // namespace mapping_param_views_test
