// Parameter targets compiled and run: for each form of parameter the program's value equals the model's
// operator value of the same input, below, inside and above the range; the names bound are the fixed ones;
// and the conversions back to a parameter's unit return the value it started from.

#include "corvane/src/build/device/device_compile.h"
#include "corvane/src/build/device/device_nodes.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/tests/support/host_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace build_device_param_target_test
{

using namespace corvane::build::device;
using namespace corvane::document;
using namespace corvane::document::clip::mixer::device;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::HirBuilder;
using tarnel::hir::Ty;
using tarnel_test::HostStream;

Ty f32_stream()
{
    return Ty::scalar(PrimitiveType::f32, Timing::stream);
}

// The names of the variables bound since the function's one input.
std::vector<std::string> bound_names(const HirBuilder& builder)
{
    // Index 0 is the input parameter, so the list starts with the first variable the declaration
    // binds.
    std::vector<std::string> names;
    for (std::size_t i = 1; i < builder.variables().size(); ++i)
        names.push_back(builder.variables()[i].name.value_or("?"));
    return names;
}

// The function's output for each input value, one frame each.
std::vector<float> run_frames(tarnel::hir::HirFunction function, const std::vector<float>& inputs)
{
    // A function that cannot be built gives an empty result, which the callers' size assertion
    // turns into a failure before they index it.
    std::optional<corvane_test::HirRun> run = corvane_test::HirRun::build(std::move(function), 4);
    if (!run)
        return {};
    HostStream<float> in(1, inputs.size());
    in.values = inputs;
    HostStream<float> out(1, inputs.size());
    tarnel::run::RunResult ran = run->run({in.ref()}, {out.mut()}, inputs.size());
    // An EXPECT, because the fatal form cannot be used in a function that returns a value.
    EXPECT_TRUE(ran.ok());
    return out.values;
}

// Close within `ulps` units in the last place of the larger magnitude.
void expect_ulps(float actual, float expected, int ulps)
{
    // One unit is the gap from the larger magnitude to the next float above it. Near 1 that is
    // about 1.2e-7, so four units allow about 4.8e-7. When both values are zero the gap is the
    // smallest subnormal, so the tolerance practically vanishes.
    const float scale = std::max(std::abs(actual), std::abs(expected));
    const float ulp = std::nextafter(scale, INFINITY) - scale;
    EXPECT_NEAR(actual, expected, ulps * ulp) << "expected " << expected;
}

// One form of parameter, with the variables its conversion must bind, in binding order.
struct TargetCase
{
    const char* form;
    DeviceKind kind;
    const char* key;
    std::vector<std::string> names;
    // Inputs below, inside and above the range.
    std::vector<float> inputs;
};

// The same value takes two routes, once through the compiled program and once through the device
// model, and both must agree. This guards against a change to ranges or conversions on one side
// only.
TEST(ParamTarget, ProgramValueMatchesOperatorValue)
{
    // The clamp comes before any logarithm or scaling. A pan of -250 is held to -100 and becomes
    // -1; a cutoff of 440 Hz becomes note number 69. A pick is rounded first and clamped after, so
    // 9.7 becomes 10 and then the last index, 3. The name uses the parameter's label rather than
    // its key, hence the space in "pulse width".
    const TargetCase cases[] = {
        {"linear",
         DeviceKind::gain,
         "gain",
         {"gain_gain_operand_clamped"},
         {-90.0f, -60.0f, -6.5f, 0.0f, 12.0f, 40.0f}},
        {"percent",
         DeviceKind::pan,
         "pan",
         {"pan_pan_operand_clamped", "pan_pan_operand"},
         {-250.0f, -100.0f, -37.0f, 0.0f, 64.0f, 100.0f, 101.0f}},
        {"logarithmic",
         DeviceKind::compressor,
         "attack",
         {"compressor_attack_operand_clamped", "compressor_attack_operand_ln", "compressor_attack_operand"},
         {-5.0f, 0.0f, 0.1f, 1.0f, 10.0f, 123.4f, 200.0f, 1000.0f}},
        {"note-number cutoff",
         DeviceKind::filter,
         "cutoff",
         {"filter_cutoff_operand_clamped", "filter_cutoff_operand_ln", "filter_cutoff_operand_scaled",
          "filter_cutoff_operand"},
         {1.0f, 20.0f, 440.0f, 1000.0f, 19999.0f, 20000.0f, 96000.0f}},
        {"pick",
         DeviceKind::filter,
         "mode",
         {"filter_mode_operand_index", "filter_mode_operand_clamped"},
         {-4.2f, -0.4f, 0.3f, 1.6f, 2.2f, 3.0f, 9.7f}},
        {"multi-word label",
         DeviceKind::subtractive,
         "pulse_width",
         {"subtractive_pulse width_operand_clamped", "subtractive_pulse width_operand"},
         {0.0f, 1.0f, 50.0f, 99.0f, 250.0f}},
    };
    for (const TargetCase& c : cases)
    {
        SCOPED_TRACE(c.form);
        const Device device(c.kind);
        const DeviceParamId key = DeviceParamId::checked(c.key);
        HirBuilder builder("target", {f32_stream()});
        ExprId value = builder.add_param(f32_stream(), "value");
        std::optional<ExprId> target = declare_param_target(device, key, value, builder);
        ASSERT_TRUE(target);
        // Read before the builder is moved into finish below.
        EXPECT_EQ(bound_names(builder), c.names);

        const std::vector<float> outputs = run_frames(std::move(builder).finish({*target}), c.inputs);
        ASSERT_EQ(outputs.size(), c.inputs.size());
        // A pick's model takes an integer index, so the input is rounded here as the program
        // rounds it. No pick input lies halfway between two integers, so the case does not depend
        // on how ties are rounded.
        const bool pick = device.param_descriptor(key)->quantity.as_pick() != nullptr;
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
        {
            SCOPED_TRACE(c.inputs[i]);
            const ScalarValue model_input =
                pick ? ScalarValue::integer(static_cast<std::int32_t>(std::lround(c.inputs[i])))
                     : ScalarValue::decimal(c.inputs[i]);
            std::optional<tarnel::data_type::Scalar> model = device.operator_value(key, model_input);
            ASSERT_TRUE(model);
            // The program takes ln x 1.442695 where the model takes log2.
            expect_ulps(outputs[i], model->as_f32(), 4);
        }
    }
}

// A key of another kind, a kind without that parameter, and a key in the wrong case. All three
// form a DeviceParamId without trouble and are refused only when the device looks them up.
TEST(ParamTarget, KeysWithoutDescriptorDeclareNothing)
{
    const std::pair<DeviceKind, const char*> cases[] = {
        {DeviceKind::gain, "cutoff"}, {DeviceKind::to_stereo, "gain"}, {DeviceKind::filter, "Cutoff"}};
    for (auto [kind, key] : cases)
    {
        SCOPED_TRACE(key);
        HirBuilder builder("target", {f32_stream()});
        ExprId value = builder.add_param(f32_stream(), "value");
        // Counted after the input is added, so that equality below means the refused declaration
        // left no expression behind. The single remaining variable is that input.
        const std::size_t exprs = builder.exprs().size();
        EXPECT_FALSE(declare_param_target(Device(kind), DeviceParamId::checked(key), value, builder));
        EXPECT_EQ(builder.exprs().size(), exprs);
        EXPECT_EQ(builder.variables().size(), 1u);
        EXPECT_TRUE(builder.body_stmts().empty());
    }
}

// A parameter declared, then converted back to its unit as the devices read it: within the range the value
// comes back within 4e-6 of itself (relative), and outside the range as the bound it was clamped to.
TEST(ParamTarget, ConversionsBackReturnTheUnitValue)
{
    // One parameter with its range in its own unit. The bounds are written out here, so a changed
    // range in the device's descriptor fails the case.
    struct BackCase
    {
        const char* form;
        DeviceKind kind;
        const char* key;
        // Picks the way back: true for a value held as a note number, false for one held as a
        // base-2 logarithm.
        bool semitones;
        float min;
        float max;
        std::vector<float> inputs;
    };
    // Each row has inputs outside its range as well. The resonance of 0 comes back as 0.1, which
    // shows that the clamp precedes the logarithm, since the logarithm of zero has no finite value
    // to convert back.
    const BackCase cases[] = {
        {"cutoff to hertz",
         DeviceKind::filter,
         "cutoff",
         true,
         20.0f,
         20000.0f,
         {5.0f, 20.0f, 27.5f, 440.0f, 1234.5f, 20000.0f, 30000.0f}},
        {"attack to milliseconds",
         DeviceKind::compressor,
         "attack",
         false,
         0.1f,
         200.0f,
         {0.01f, 0.1f, 1.0f, 10.0f, 199.0f, 500.0f}},
        {"resonance to Q",
         DeviceKind::filter,
         "resonance",
         false,
         0.1f,
         10.0f,
         {0.0f, 0.1f, 0.70710677f, 10.0f}},
        {"rate to hertz",
         DeviceKind::bitcrusher,
         "rate",
         false,
         200.0f,
         48000.0f,
         {100.0f, 11025.0f, 48000.0f}},
    };
    for (const BackCase& c : cases)
    {
        SCOPED_TRACE(c.form);
        HirBuilder builder("back", {f32_stream()});
        ExprId value = builder.add_param(f32_stream(), "value");
        // Dereferenced at once, as each row names a parameter its kind has.
        ExprId target = *declare_param_target(Device(c.kind), DeviceParamId::checked(c.key), value, builder);
        ExprId back =
            c.semitones ? semitone_to_hz_node(builder, target, "back") : exp2_node(builder, target, "back");
        const std::vector<float> outputs = run_frames(std::move(builder).finish({back}), c.inputs);
        ASSERT_EQ(outputs.size(), c.inputs.size());
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
        {
            SCOPED_TRACE(c.inputs[i]);
            // An attack of 500 ms is expected back as 200, within 0.0008. The tolerance scales
            // with the value because a small rounding error in a logarithm turns into a relative
            // error once it is raised to a power. The bounds are all positive, so the tolerance is
            // never zero.
            const float clamped = std::min(std::max(c.inputs[i], c.min), c.max);
            EXPECT_NEAR(outputs[i], clamped, 4e-6f * clamped);
        }
    }
}

} // namespace build_device_param_target_test
