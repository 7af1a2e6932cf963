// Every broken expectation of the channel, device parameter, context, modulator and clip views, with its
// exact text.

#include "backend/src/mapping/channel_views.h"
#include "backend/src/mapping/clip_views.h"
#include "backend/src/mapping/context_views.h"
#include "backend/src/mapping/modulator_views.h"
#include "backend/src/mapping/param_views.h"
#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mapping_views_death_test
{

using corvane::document::DeviceParamId;
using corvane::document::ModulatorParamId;
using corvane::document::ScalarValue;
using corvane::document::StepId;
using corvane::document::clip::DragScale;
using corvane::document::clip::LogDepthUnit;
using corvane::document::clip::mixer::Step;
using corvane::document::clip::mixer::StepKind;
using corvane::document::clip::mixer::device::Device;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::clip::mixer::device::ParamDescriptor;
using corvane::document::clip::mixer::device::ParamQuantity;
using corvane::document::clip::mixer::device::ParamUnit;
using vessik_testing::stop_pattern;

// Shared by the rows about a number parameter; being global, it needs no capture in their lambdas.
const DeviceParamId key = DeviceParamId::checked("cutoff");

// A complete logarithmic parameter in which the rate alone is open. With 100 the rate is in order,
// so the rows about a missing value or a wrong kind reach their own stop; 0 and -2.5 break nothing
// but the rate.
ParamDescriptor log_param(float rate)
{
    return ParamDescriptor(
        "Cutoff", ScalarValue::decimal(100.0f),
        ParamQuantity::number({.unit = ParamUnit::hertz(),
                               .min = 20.0f,
                               .max = 20000.0f,
                               .drag = {DragScale::log(LogDepthUnit::semitones), 0.1f, rate},
                               .depth_start = 1.0f}));
}

// A descriptor whose span was reversed after its checks, as a broken table would hold it.
ParamDescriptor reversed_span_param()
{
    ParamDescriptor descriptor = log_param(100.0f);
    // Replaces the quantity as a whole after the descriptor was built. On the logarithmic scale
    // the ends are counted in octaves, log2(8) = 3 and log2(2) = 1, which is where the message
    // gets its 3.0..=1.0.
    descriptor.quantity = ParamQuantity::number({.unit = ParamUnit::hertz(),
                                                 .min = 8.0f,
                                                 .max = 2.0f,
                                                 .drag = {DragScale::log(LogDepthUnit::factor), 0.1f, 80.0f},
                                                 .depth_start = 0.0f});
    return descriptor;
}

// A sequence clip with nothing in it, whose view needs no asset.
corvane::document::clip::Clip plain_clip()
{
    // The rows below add one id to this empty clip, which leaves that id as the cause of the stop.
    return corvane::document::clip::Clip::create(std::nullopt, corvane_test::sequence_core());
}

// `stop` makes the call that must end the process, and `message` is the text expected from it,
// with the values formatted in.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(MappingViewsDeathTest, StopsWithExactMessage)
{
    // Declared before the table, as two rows capture `filter` and `mode` by reference and run
    // within this test.
    const Device filter(DeviceKind::filter);
    const DeviceParamId mode = DeviceParamId::checked("mode");
    // The first two rows leave out the descriptor or the value; a param listed by a device must
    // have both. The kind rows cover both sides of a mismatch: the held value and the default must
    // each match the quantity, and the message prints the two with their kinds, so Decimal(1.0)
    // against Integer(0) is told apart from Integer(1) against Decimal(0.0).
    const StopCase cases[] = {
        {"NoDescriptor", [] { backend::mapping::param_view(key, std::nullopt, ScalarValue::decimal(1.0f)); },
         "a device describes every param it lists"},
        {"NoValue", [] { backend::mapping::param_view(key, log_param(100.0f), std::nullopt); },
         "a device holds a value for every param it lists"},
        {"PickHoldsADecimal",
         [&]
         { backend::mapping::param_view(mode, filter.param_descriptor(mode), ScalarValue::decimal(1.0f)); },
         "device param `mode` holds Decimal(1.0) with default Integer(0), of another kind than it declares"},
        {"PickDeclaresADecimalDefault",
         [&]
         {
             // A copy, so the changed default does not reach the shared `filter`.
             std::optional<ParamDescriptor> descriptor = filter.param_descriptor(mode);
             // Now the held integer is right for a pick and the default is not.
             descriptor->default_value = ScalarValue::decimal(0.0f);
             backend::mapping::param_view(mode, descriptor, ScalarValue::integer(1));
         },
         "device param `mode` holds Integer(1) with default Decimal(0.0), of another kind than it declares"},
        {"QuantityHoldsAnInteger",
         [] { backend::mapping::param_view(key, log_param(100.0f), ScalarValue::integer(440)); },
         "device param `cutoff` holds Integer(440) with default Decimal(100.0), of another kind than it "
         "declares"},
        {"ReversedSpan",
         [] { backend::mapping::param_view(key, reversed_span_param(), ScalarValue::decimal(4.0f)); },
         "a depth bound derives from an ordered span, not 3.0..=1.0"},
        {"ZeroRate", [] { backend::mapping::param_view(key, log_param(0.0f), ScalarValue::decimal(100.0f)); },
         "a drag moves at a positive rate, not 0.0"},
        {"NegativeRate",
         [] { backend::mapping::param_view(key, log_param(-2.5f), ScalarValue::decimal(100.0f)); },
         "a drag moves at a positive rate, not -2.5"},
        {"StepWithoutType",
         []
         {
             // The step is an ordinary device step; what it lacks is its output type, as the
             // second argument below is empty.
             const std::vector<Step> steps = {Step{std::nullopt, std::nullopt,
                                                   StepKind::device(Device(DeviceKind::gain)),
                                                   StepId::new_v4(), false}};
             backend::mapping::device_views(steps, {});
         },
         "every step has its output type"},
        {"ContextNotADecimal",
         []
         {
             // The range is complete, so the integer kind is what stops it.
             backend::mapping::context_view(
                 corvane::document::clip::context::ContextKind::tempo,
                 corvane::document::clip::io::CoreInputSpec{
                     corvane::document::clip::io::IntegerInput("Tempo", 120).ranged(20, 999)});
         },
         "a context takes a decimal within a declared range"},
        {"ContextWithoutMax",
         []
         {
             // The kind is right here, but a context needs both ends of its range and `with_min`
             // gives one. The same message covers a wrong kind and an open range.
             backend::mapping::context_view(
                 corvane::document::clip::context::ContextKind::tempo,
                 corvane::document::clip::io::CoreInputSpec{
                     corvane::document::clip::io::NumberInput("Tempo", 120.0f).with_min(20.0f)});
         },
         "a context takes a decimal within a declared range"},
        {"InputListedWithoutRecord",
         []
         {
             corvane::document::clip::Clip clip = plain_clip();
             // The id goes into the order and no record is added with it, which breaks the rule
             // that each listed id has one. The modulator and channel rows below do the same to
             // their own lists.
             clip.inputs.order.push_back(corvane::document::ClipInputId::new_v4());
             (void)backend::mapping::map_clip_details(corvane::document::ClipId::new_v4(), clip, {});
         },
         "every input the clip lists has its record"},
        {"ModulatorListedWithoutRecord",
         []
         {
             corvane::document::clip::Clip clip = plain_clip();
             clip.modulators.order.push_back(corvane::document::ModulatorId::new_v4());
             (void)backend::mapping::map_clip_details(corvane::document::ClipId::new_v4(), clip, {});
         },
         "every modulator the patch lists has its record"},
        {"ChannelListedWithoutRecord",
         []
         {
             corvane::document::clip::Clip clip = plain_clip();
             clip.mixer.channels.push_back(corvane::document::ChannelId::new_v4());
             (void)backend::mapping::map_clip_details(corvane::document::ClipId::new_v4(), clip, {});
         },
         "every channel the mixer lists has its record"},
        {"FrequencyOfARandomModulator",
         []
         {
             // A random modulator has no frequency to resolve, while the next row asks for a name
             // that an LFO does not know; both end in the same message.
             backend::mapping::modulator_param_view(corvane_test::random_modulator(1, true),
                                                    ModulatorParamId::checked("frequency"));
         },
         "a modulator resolves every param it declares"},
        {"ParamNoModulatorHas",
         []
         {
             backend::mapping::modulator_param_view(corvane_test::lfo(1.0f, false),
                                                    ModulatorParamId::checked("rate"));
         },
         "a modulator resolves every param it declares"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH runs the call in a child process and matches what it writes to stderr, so
        // the loop goes on with the next row after a stop. `stop_pattern` turns the message into
        // the pattern to match.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace mapping_views_death_test
