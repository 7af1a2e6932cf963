// Device parameters driven by bases and modulations, checked by running: a base widened from an integer and
// bridged into the parameter's target, sums of scaled sources, and the clamp to a stepped parameter's option
// indices or to a logarithmic range's program ends.

#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/clip_context.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "corvane/tests/build/support/param_walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace build_device_param_runs_test
{

using namespace corvane::document;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;
using corvane::build::device::ParamNode;
using corvane_test::ClipContextHarness;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using tarnel::data_type::Scalar;
using tarnel::hir::ExprId;
using tarnel::hir::HirBuilder;

using namespace corvane_test::param_walk;

// One patch on one parameter, with the values it must produce and the nodes it may create on the
// way. The node counts catch a change that keeps the values but adds or drops work.
struct RunCase
{
    const char* name;
    Device device;
    const char* key;
    // Passed to the context harness. The two pan cases with equal patches show its effect: a fixed
    // value and depth can be folded away, while live ones keep their nodes.
    bool fixed;
    // Inputs, a base and modulations of clip a's parameter `key`.
    std::function<void(DocumentFixture&, const InputPath&)> patch;
    // Input values in order and the value the parameter then takes.
    std::vector<std::pair<std::vector<Scalar>, float>> runs;
    // Values that exist with their count, in the walk's nodes.
    std::vector<std::pair<std::string, std::size_t>> named;
};

// The value is in the parameter's own unit, so a pan of 80 is percent and reads as 0.8 in the
// program.
Device with(DeviceKind kind, const char* key, float value)
{
    Device device(kind);
    device.set_param_value(DeviceParamId::checked(key), ScalarValue::decimal(value));
    return device;
}

TEST(ModulationMappings, BasesAndModulationsAreWidenedSummedAndClamped)
{
    // The delay parameter is held as the base-2 logarithm of milliseconds. Its value with an idle
    // source is 350 ms, its upper end 2000 ms, and its lower end 1 ms, whose logarithm is the 0
    // expected in the last run.
    const float log_350 = std::log2(350.0f);
    const float log_2000 = std::log2(2000.0f);
    // Expected values are in the form the program holds, not in the parameter's unit. In the first
    // case gain is linear, so 6 stays 6, while 40 and -70 are held to the range's ends, 12 and
    // -60.
    const std::vector<RunCase> cases = {
        {"a base from an integer input, bridged through the gain's target",
         Device(DeviceKind::gain),
         "gain",
         true,
         [](DocumentFixture& f, const InputPath& target)
         { f.input(a, in1, corvane_test::integer_input(0, -100, 100)).base(a, target, Source::input(in1)); },
         {{{Scalar::i32(6)}, 6.0f}, {{Scalar::i32(40)}, 12.0f}, {{Scalar::i32(-70)}, -60.0f}},
         {{"integer_widened", 1}, {"gain_gain_operand_clamped", 1}, {"clamped", 1}}},
        {"a base with two sources, the sum clamped to the delay's mix",
         Device(DeviceKind::delay),
         "mix",
         false,
         [](DocumentFixture& f, const InputPath& target)
         {
             // The percentages become fractions: 50 gives 0.5, and depths of 40 and 30 with both
             // sources at 0.5 add 0.2 and 0.15, which makes 0.85. In the second run 0.9 + 0.4 +
             // 0.3 is 1.6 and is held to 1.
             f.input(a, in1, corvane_test::decimal_input(50.0f, 0.0f, 100.0f))
                 .input(a, in2, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
                 .input(a, in3, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
                 .base(a, target, Source::input(in1))
                 .modulation(a, target, Source::input(in2), 40.0f)
                 .modulation(a, target, Source::input(in3), 30.0f);
         },
         {{{Scalar::f32(50.0f), Scalar::f32(0.5f), Scalar::f32(0.5f)}, 0.85f},
          {{Scalar::f32(90.0f), Scalar::f32(1.0f), Scalar::f32(1.0f)}, 1.0f},
          {{Scalar::f32(10.0f), Scalar::f32(0.0f), Scalar::f32(0.0f)}, 0.1f}},
         {{"delay_mix_operand", 1}, {"mod_scaled", 2}, {"mod_sum", 1}, {"clamped", 1}}},
        {"a stepped parameter held to its option indices",
         Device(DeviceKind::filter),
         "mode",
         true,
         [](DocumentFixture& f, const InputPath& target)
         {
             // The depth counts option indices: 0.2 x 10 selects index 2, and 1.0 x 10 is held to
             // the last index, 3.
             f.input(a, in1, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
                 .modulation(a, target, Source::input(in1), 10.0f);
         },
         {{{Scalar::f32(0.2f)}, 2.0f}, {{Scalar::f32(1.0f)}, 3.0f}},
         // The zero index is left out of the sum.
         {{"mod_scaled", 1}, {"mod_sum", 0}, {"clamped", 1}}},
        {"a logarithmic range held to the logarithms of its ends",
         Device(DeviceKind::delay),
         "delay",
         true,
         [](DocumentFixture& f, const InputPath& target)
         {
             // At full depth the source swings past both ends of the range from the default. The
             // clamp compares logarithms with logarithms; bounds in milliseconds would let the sum
             // run far beyond 2000 ms.
             f.input(a, in1, corvane_test::decimal_input(0.0f, -1.0f, 1.0f, true))
                 .modulation(a, target, Source::input(in1), 100.0f);
         },
         {{{Scalar::f32(0.0f)}, log_350}, {{Scalar::f32(1.0f)}, log_2000}, {{Scalar::f32(-1.0f)}, 0.0f}},
         {{"mod_scaled", 1}, {"mod_sum", 1}, {"clamped", 1}}},
        {"a fixed zero with a depth scaling to 1 is the source itself",
         Device(DeviceKind::pan),
         "pan",
         true,
         [](DocumentFixture& f, const InputPath& target)
         {
             // Adding to zero and multiplying by 1 change nothing, so neither node is made. The
             // clamp stays, as it does in each case of this table.
             f.input(a, in1, corvane_test::decimal_input(0.0f, -1.0f, 1.0f, true))
                 .modulation(a, target, Source::input(in1), 100.0f);
         },
         {{{Scalar::f32(0.25f)}, 0.25f}, {{Scalar::f32(-1.0f)}, -1.0f}},
         {{"mod_scaled", 0}, {"mod_sum", 0}, {"clamped", 1}}},
        {"the same live: the parameter plus the source at a live depth",
         Device(DeviceKind::pan),
         "pan",
         false,
         [](DocumentFixture& f, const InputPath& target)
         {
             // The patch is the same as above, but the value and the depth are read while the
             // program runs. Their present values of 0 and 1 cannot be built in, so the scaling
             // and the sum both remain, with equal results.
             f.input(a, in1, corvane_test::decimal_input(0.0f, -1.0f, 1.0f, true))
                 .modulation(a, target, Source::input(in1), 100.0f);
         },
         {{{Scalar::f32(0.25f)}, 0.25f}, {{Scalar::f32(-1.0f)}, -1.0f}},
         {{"mod_scaled", 1}, {"mod_sum", 1}, {"clamped", 1}}},
        {"a live value away from zero is summed and clamped",
         with(DeviceKind::pan, "pan", 80.0f),
         "pan",
         false,
         [](DocumentFixture& f, const InputPath& target)
         {
             // The sum starts from 0.8, and a depth of 50 scales the source by 0.5. A source of -1
             // gives 0.3, and a source of 1 gives 1.3, which is held to 1.
             f.input(a, in1, corvane_test::decimal_input(0.0f, -1.0f, 1.0f, true))
                 .modulation(a, target, Source::input(in1), 50.0f);
         },
         {{{Scalar::f32(-1.0f)}, 0.3f}, {{Scalar::f32(1.0f)}, 1.0f}},
         {{"mod_scaled", 1}, {"mod_sum", 1}, {"clamped", 1}}},
    };
    for (const RunCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f;
        // The clip must exist before the patch adds inputs and modulations to it.
        f.clip(a, corvane_test::stack_core());
        test.patch(f, target_of(test.key));
        const Document document = f.document();
        ClipContextHarness harness(document, a, test.fixed);
        // The patch is compiled before the walk, which reads its sources. The variable count is
        // taken between the two, so the names checked below exclude what compiling the patch has
        // bound.
        corvane::build::compile_patch(harness.context());
        const std::size_t before = harness.context().builder.variables().size();
        const Walk got = walk(harness, test.device, step, false);
        ASSERT_TRUE(got.outcome.ok());
        HirBuilder& builder = harness.context().builder;
        for (const auto& [name, count] : test.named)
        {
            // Whole names are compared, so an expected count of 0 proves that no node of that name
            // was made.
            std::size_t made = 0;
            for (std::size_t v = before; v < builder.variables().size(); ++v)
                made += builder.variables()[v].name == name ? 1 : 0;
            EXPECT_EQ(made, count) << name;
        }
        const auto keys = Device::param_keys(test.device.kind());
        // The walk yields one node per key in the order of param_keys, so the key's position there
        // also finds its node. The size assertion below guards that index, and the tested key must
        // be one of the kind's own.
        const auto at = std::find(keys.begin(), keys.end(), std::string_view(test.key)) - keys.begin();
        ASSERT_EQ(got.params.size(), keys.size());
        const ExprId value = got.params[static_cast<std::size_t>(at)].node;
        // Makes the parameter's node the output of the program, so that running it returns the
        // value itself and not the device's audio.
        tarnel::hir::HirModule module = harness.finish(value, ValueKind::decimal);
        for (const auto& [inputs, expected] : test.runs)
        {
            // Inputs hold one value for the whole run, so one short block is enough and its first
            // frame carries the result. The same module serves all runs of a case, and only the
            // inputs differ.
            corvane_test::ClipRunSetting setting;
            setting.blocks = 1;
            setting.block_frames = 4;
            setting.inputs = inputs;
            const std::vector<float> values = corvane_test::run_value(module, setting);
            ASSERT_EQ(values.size(), 4u);
            EXPECT_NEAR(values[0], expected, 1e-5f) << "first input " << debug_text(inputs[0]);
        }
    }
}

} // namespace build_device_param_runs_test
