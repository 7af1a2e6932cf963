// The clip compiler's stops on broken invariants: the clip's inputs read before the patch bound them, a
// folded clamp with reversed bounds, a bool mapping on a numeric target, a device parameter without a depth
// unit, a base the clip does not hold (for an input and for a device parameter) and a device that cannot
// take its chain's type.

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/mixer_compile.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/clip_context.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "tarnel/src/hir/builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace build_clip_compiler_death_test
{

using namespace corvane::document;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using vessik_testing::stop_pattern;

// One row of the death table. The stop is stored as a callable, so building the table runs
// nothing; the broken call happens when EXPECT_DEATH invokes it in the child process. A new case
// therefore has to do its whole setup inside the callable or capture something that outlives the
// loop.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    // EXPECT_DEATH matches a regular expression against the error output, and these texts hold
    // characters such as the dots in `1..=0`, so the message goes through stop_pattern instead of
    // being passed as it is.
    std::string message;
};

// The callables capture by reference, so the shared ids, path and document are declared before the
// table and live until the loop below has run the last one.
TEST(ClipCompilerDeathTest, StopsOnBrokenInvariants)
{
    const ClipId a = id_with<ClipId>(0xa, 0xa);
    const InputPath core{InputPath::CoreInput{CoreInputId::checked("gain")}};
    const Document document = DocumentFixture().clip(a, corvane_test::stack_core()).document();
    const std::vector<StopCase> cases = {
        {"the own head inputs before the patch",
         [&]
         {
             // The harness is built but compile_patch is left out on purpose. Adding that call
             // would bind the inputs and the expected stop would no longer come.
             corvane_test::ClipContextHarness harness(document, a, false);
             (void)corvane::build::collect_own_head_inputs(harness.context());
         },
         "the own head duration routes the clip's inputs, which compile_patch binds first"},
        {"the position before the patch",
         [&]
         {
             // Same missing step as the case above, reached through clip_position. Both entry
             // points have to report the order error with the same words.
             corvane_test::ClipContextHarness harness(document, a, false);
             (void)corvane::build::clip_position(harness.context());
         },
         "the own head duration routes the clip's inputs, which compile_patch binds first"},
        {"a folded clamp with reversed bounds",
         [&]
         {
             // No clip is needed here, since bind_clamped works on a bare builder. The value is a
             // literal, so the clamp is folded while building, and the bounds arrive as low 1 and
             // high 0, which the message prints as `1..=0`.
             tarnel::hir::HirBuilder builder("clamp", {});
             const auto value = builder.push_expr(
                 tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({0.5f})});
             (void)corvane::build::bind_clamped(builder, value, 1.0f, 0.0f);
         },
         "a folded clamp takes ordered bounds, not 1..=0"},
        {"a bool mapping on a numeric target",
         [&]
         {
             // The path is a core input that takes a number, while the mapping is the bool form,
             // which carries no depth. mapping_depth is called directly because it is the step
             // that has to refuse the pair.
             corvane_test::ClipContextHarness harness(document, a, true);
             const clip::modulation::ModulationSource bool_mapping{
                 Source::context(clip::context::ContextKind::tempo),
                 {clip::modulation::ModulationMapping::Bool{}}};
             (void)corvane::build::mapping_depth(harness.context(), core, bool_mapping);
         },
         "internal error: entered unreachable code: a bool mapping on a numeric target reached the build"},
        {"a depth on a device parameter the device cannot scale",
         [&]
         {
             corvane_test::ClipContextHarness harness(document, a, false);
             // The parameter key `nope` is well formed, so DeviceParamId::checked accepts it and
             // the stop comes later, from device_param_depth, when the gain device has no scaled
             // depth to give for it.
             const clip::mixer::device::Device gain(clip::mixer::device::DeviceKind::gain);
             const clip::modulation::ModulationSource modulation{
                 Source::context(clip::context::ContextKind::tempo),
                 {clip::modulation::ModulationMapping::Number{0.5f}}};
             (void)corvane::build::device_param_depth(harness.context(), gain, DeviceParamId::checked("nope"),
                                                      core, modulation);
         },
         "device param `nope` has no F32 operand to sum a depth onto"},
        {"a base without a kind",
         [&]
         {
             // The stop needs a base that has an expression but no kind in the clip. Putting the
             // tempo source into base_values by hand gives it the expression; compile_patch has to
             // run first, so that the entry is added to a patch already bound.
             corvane_test::ClipContextHarness harness(document, a, true);
             corvane::build::compile_patch(harness.context());
             const Source tempo = Source::context(clip::context::ContextKind::tempo);
             harness.context().base_values.emplace(tempo, harness.context().tempo);
             // Only the base is set, the rest of the binding keeps its defaults, so the base is
             // what the compile stops on.
             corvane::build::ValueBinding binding;
             binding.base = tempo;
             (void)corvane::build::compile_binding(harness.context(), core, binding, nullptr);
         },
         "a base the source expressions resolved is a source the clip holds"},
        {"a device parameter's base without a kind",
         [&]
         {
             // A base value for an input the clip does not have.
             const Source foreign = Source::input(id_with<ClipInputId>(0x17, 0xf0));
             // The captured document is const and shared by the other cases, so the dangling base
             // is written into a copy.
             Document based = document;
             const DeviceParamPath path{id_with<ChannelId>(0xc4, 1), id_with<StepId>(0x57, 1),
                                        DeviceParamId::checked("gain")};
             // The subscript creates the modulation entry for this device parameter if there is
             // none, and only its base is filled in. No modulation source is added, which leaves
             // the base as the one thing to resolve.
             based.clips.at(a).connections.modulations[InputPath{InputPath::DeviceParam{path}}].base =
                 foreign;
             corvane_test::ClipContextHarness harness(based, a, true);
             corvane::build::compile_patch(harness.context());
             // The clip declares no inputs, so the patch gives this source no expression. The
             // tempo expression stands in for it; without this entry the base would not count as
             // resolved, and resolved is the condition the message speaks of.
             harness.context().base_values.emplace(foreign, harness.context().tempo);
             std::vector<corvane::build::device::ParamNode> params;
             std::unordered_map<DeviceParamPath, corvane::build::ParamId> live;
             (void)corvane::build::compile_modulation_mappings(
                 harness.context(), clip::mixer::device::Device(clip::mixer::device::DeviceKind::gain),
                 path.channel, path.step, params, live);
         },
         "a base the source expressions resolved is a source the clip holds"},
        {"a device that cannot take the chain's type",
         [&]
         {
             // Calling compile_mixer directly passes by the validation that the message refers to,
             // so a chain with a step of the wrong type can reach the compiler. The copy keeps the
             // shared document free of the extra channel.
             Document chained = document;
             chained.clips.at(a).mixer.push_channel(
                 id_with<ChannelId>(0xc4, 1),
                 clip::mixer::MixerChannel{
                     {clip::mixer::Step{std::nullopt, std::nullopt,
                                        clip::mixer::StepKind::device(clip::mixer::device::Device(
                                            clip::mixer::device::DeviceKind::to_stereo)),
                                        id_with<StepId>(0x57, 1), false}},
                     std::nullopt,
                     data_type::ChannelType::audio(data_type::ChannelLayout::stereo)});
             corvane_test::ClipContextHarness harness(chained, a, true);
             // The patch is bound first so that the stop can only be put down to the mixer's chain
             // and not to the order error of the first two cases.
             corvane::build::compile_patch(harness.context());
             (void)corvane::build::compile_mixer(harness.context(), corvane::build::CompiledCore{});
         },
         "chain types are validated before compilation"},
    };
    for (const StopCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Each callable runs in a child process, so a stop does not end the loop and changes to a
        // harness do not reach the next case. The check fails both when the call returns and when
        // it dies with another message.
        EXPECT_DEATH(test.stop(), stop_pattern(test.message));
    }
}

} // namespace build_clip_compiler_death_test
