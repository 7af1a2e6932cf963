// Mixer devices compiled whole through the build: devices running on their parameters under their step's
// state key, the position built only for an active device that reads it, and sends into removed channels.

#include "corvane/src/build/build.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/mixer_fixture.h"
#include "corvane/tests/build/support/mixer_names.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/mir/print.h"
#include "tarnel/src/ops/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace build_mixer_devices_test
{

using namespace corvane_test::mixer_names;

// The stateful operator applications of kind `Op` with their state keys.
template <class Op> std::vector<tarnel::hir::StateKey> keys_of(const Build& build)
{
    // Keys are collected in expression order and repeats are kept, so comparing with a one-element
    // vector also checks that the operator is applied exactly once. Clip a needs a compiled
    // function, which is why the caller first asserts that nothing was left out.
    std::vector<tarnel::hir::StateKey> keys;
    for (const tarnel::hir::Expr& expr : build.hir.function(build.clip_functions.at(a))->exprs)
        if (const auto* apply = expr.as<tarnel::hir::Apply>(); apply != nullptr && apply->op.get_if<Op>())
            keys.push_back(apply->state_key);
    return keys;
}

TEST(MixerDevices, RunOnTheirParametersUnderTheirStepsStateKey)
{
    Device quieter(DeviceKind::gain);
    quieter.set_param_value(DeviceParamId::checked("gain"), ScalarValue::decimal(-6.0f));
    // The delay step's number 0xd1 is expected back unchanged as its state key. This id is made
    // with 0 in that place, and the filter using it is expected to get the nonzero constant
    // checked at the end instead.
    const StepId zero_low = id_with<StepId>(0x57, 0);
    Document document = audio_fixture().document();
    route_core(document);
    document.clips.at(a).mixer.channel(lead)->steps = {
        device_step(quieter, 1),
        Step{std::nullopt, std::nullopt, StepKind::device(Device(DeviceKind::filter)), zero_low, false},
        device_step(DeviceKind::delay, 0xd1)};
    // The steps are cleared on a copy, so the document keeps all three for the builds further
    // down. The result is the reference signal that the gain is measured against.
    const Build unfiltered_source = [&]
    {
        Document dry = document;
        dry.clips.at(a).mixer.channel(lead)->steps.clear();
        return build_of(dry, false);
    }();
    corvane_test::ClipRunSetting setting;
    setting.blocks = 2;
    setting.body_dist = 100.0f;
    const corvane_test::ClipRun dry = corvane_test::run_clip(unfiltered_source, a, setting);

    // The gain alone scales every sample by its amplitude.
    Document gained = document;
    std::vector<Step>& gained_steps = gained.clips.at(a).mixer.channel(lead)->steps;
    // Only the gain step stays; the filter and the delay would change the samples in ways a single
    // factor can't predict.
    gained_steps.erase(gained_steps.begin() + 1, gained_steps.end());
    // Decibels to a linear factor: 10^(-6/20) = 10^-0.3, about 0.501.
    const float amplitude = std::pow(10.0f, -6.0f / 20.0f);
    // Both ways of building must give the same sound. They differ in whether the gain is listed
    // among the build's device parameters, which the end of the loop checks.
    for (const bool fixed : {false, true})
    {
        SCOPED_TRACE(fixed ? "fixed parameters" : "live parameters");
        const Build build = build_of(gained, false, fixed);
        const corvane_test::ClipRun run = corvane_test::run_clip(build, a, setting);
        // The loop indexes the reference by this run's block numbers, so a differing count has to
        // stop the test here.
        ASSERT_EQ(run.blocks.size(), dry.blocks.size());
        // The tolerance is relative to the reference sample: 0.5 allows a difference of 0.000005,
        // while a silent sample must stay exactly zero.
        for (std::size_t k = 0; k < run.blocks.size(); ++k)
            for (std::size_t i = 0; i < run.blocks[k].outputs[0].size(); ++i)
                ASSERT_NEAR(run.blocks[k].outputs[0][i], dry.blocks[k].outputs[0][i] * amplitude,
                            std::fabs(dry.blocks[k].outputs[0][i]) * 1e-5f)
                    << "block " << k << " frame " << i;
        const corvane::build::DeviceParamKey key{
            a, DeviceParamPath{lead, step_id(1), DeviceParamId::checked("gain")}};
        EXPECT_EQ(build.device_params->contains(key), !fixed);
    }

    const Build build = build_of(document, false);
    ASSERT_TRUE(build.left_out.empty());
    // With all three steps in place, each stateful device must appear once, under the key that
    // belongs to its own step.
    EXPECT_EQ(keys_of<tarnel::ops::Filter>(build), std::vector{tarnel::hir::StateKey(0x2545F4914F6CDD1D)});
    EXPECT_EQ(keys_of<tarnel::ops::Delay>(build), std::vector{tarnel::hir::StateKey(0xd1)});
}

// The position is detected by counting variables named own_head_dur in the clip's function, so
// renaming that variable in the build would break these counts.
TEST(MixerDevices, ThePositionIsBuiltOnlyForAnActiveDeviceThatReadsIt)
{
    // The audio core keeps its own position; the clip's is built from its own head duration.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::size_t positions;
    };
    // The bypassed chorus would read the position if it were active, so it separates bypassing
    // from not reading. The last case has three readers and still expects 1, because they share
    // one position instead of building one each.
    const std::vector<Case> cases = {
        {"no device reads it", {device_step(DeviceKind::delay, 1)}, 0},
        {"a bypassed chorus", {device_step(DeviceKind::chorus, 1, true)}, 0},
        {"a chorus, a flanger and a tremolo share one",
         {device_step(DeviceKind::chorus, 1), device_step(DeviceKind::flanger, 2),
          device_step(DeviceKind::tremolo, 3)},
         1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Document document = audio_fixture().document();
        route_core(document);
        document.clips.at(a).mixer.channel(lead)->steps = test.steps;
        const Build build = build_of(document, false);
        ASSERT_TRUE(build.left_out.empty());
        const auto& variables = build.hir.function(build.clip_functions.at(a))->variables;
        // The count comes back as a signed difference type, so the expected size is cast to match
        // and no signed value is compared with an unsigned one.
        EXPECT_EQ(std::count_if(variables.begin(), variables.end(),
                                [](const auto& variable) { return variable.name == "own_head_dur"; }),
                  static_cast<std::ptrdiff_t>(test.positions));
    }
}

// One project's state goes through builds of documents with many, few or no live device parameters: a
// document built again after another, much larger or smaller, gives what its own earlier build gave, and the
// other document holds exactly the parameters a build of its own holds.
TEST(MixerDevices, ABuildAfterALargerOrSmallerOneGivesWhatItsEarlierBuildGave)
{
    const DeviceKind kinds[] = {DeviceKind::gain,       DeviceKind::compressor, DeviceKind::filter,
                                DeviceKind::distortion, DeviceKind::bitcrusher, DeviceKind::delay};
    auto document_with = [&](std::size_t devices)
    {
        Document document = audio_fixture().document();
        route_core(document);
        std::vector<Step>& steps = document.clips.at(a).mixer.channel(lead)->steps;
        // Kinds repeat every six devices and every fifth device is bypassed, so n = 9 is a
        // bypassed distortion with step number 10. As 5 and 6 share no factor, 40 devices include
        // each kind both active and bypassed. Step numbers start at 1 and stay distinct within the
        // channel.
        for (std::size_t n = 0; n < devices; ++n)
            steps.push_back(device_step(kinds[n % std::size(kinds)], n + 1, n % 5 == 4));
        return document;
    };
    // Functions are compared by their printed text, keyed by id in a sorted map, so neither
    // pointer identity nor the module's iteration order can affect the result.
    auto printed = [](const Build& build)
    {
        std::map<std::uint64_t, std::string> out;
        for (const auto& [id, function] : build.module.functions)
            out.emplace(id.value, tarnel::mir::print_function(*function));
        return out;
    };
    // Parameter values are dropped and only the keys kept, in a set whose order does not depend on
    // how the parameters are stored.
    auto keys = [](const Build& build)
    {
        std::set<std::pair<ClipId, DeviceParamPath>> out;
        for (const auto& [key, param] : *build.device_params)
            out.emplace(key.clip, key.path);
        return out;
    };
    // The pairs cover growing, shrinking, starting from or passing through no devices, and two
    // documents of equal size.
    const std::pair<std::size_t, std::size_t> sequences[] = {{1, 40}, {40, 1}, {0, 40}, {40, 0}, {3, 3}};
    for (const auto& [first_devices, other_devices] : sequences)
    {
        SCOPED_TRACE(testing::Message() << first_devices << " devices, then " << other_devices);
        const Document first = document_with(first_devices);
        const Document other = document_with(other_devices);
        // A fresh state for each pair, shared by the three builds below, keeps one sequence from
        // influencing the next.
        corvane::build::BuildState state;
        // The lambda returns a build, so it cannot use a fatal assertion, which needs a void
        // function. A failed compile is recorded as a test failure and an empty build is returned
        // in its place.
        auto next = [&](const Document& document)
        {
            auto build = corvane::build::compile_document(document, state);
            if (!build.ok())
                ADD_FAILURE() << build.error().message();
            return build.ok() ? std::move(*build) : Build{};
        };
        // The order matters: the second build of the first document must run on a state that has
        // since been through the other one.
        const Build before = next(first);
        EXPECT_EQ(before.device_params->empty(), first_devices == 0);
        const Build between = next(other);
        const Build again = next(first);
        EXPECT_TRUE(again.left_out.empty());
        EXPECT_EQ(printed(again), printed(before));
        EXPECT_EQ(again.module.params, before.module.params);
        // The parameter tables are dereferenced so that their contents are compared, not the
        // pointers.
        EXPECT_EQ(*again.device_params, *before.device_params);
        EXPECT_EQ(*again.depth_params, *before.depth_params);
        EXPECT_EQ(*again.modulator_params, *before.modulator_params);
        // The reference is a build made outside the shared state, so entries left over from the
        // first document, or missing ones, show up as a difference in keys.
        EXPECT_EQ(keys(between), keys(build_of(other, false)));
    }
}

TEST(MixerDevices, ASendIntoARemovedChannelLeavesTheClipOutUnderTheSender)
{
    for (const bool bypassed : {false, true})
    {
        SCOPED_TRACE(bypassed ? "bypassed" : "active");
        Document document = audio_fixture().document();
        route_core(document);
        clip::mixer::Mixer& mixer = document.clips.at(a).mixer;
        mixer.push_channel(bus, MixerChannel{{}, std::nullopt, mono});
        // The send is put in place while bus still exists, and the removal afterwards leaves it
        // pointing at a channel that is gone.
        mixer.channel(lead)->steps = {send_step(bus, 1, bypassed)};
        ASSERT_TRUE(mixer.remove_channel(bus).has_value());
        const Build build = build_of(document);
        // The issue names lead, which holds the send, and not the removed bus. The reason is the
        // same for a bypassed send, so bypassing does not excuse a dangling target.
        EXPECT_EQ(build.left_out.at(a), LeaveOutReason{LeaveOutReason::Issue{
                                            DocumentIssue{DocumentIssue::DanglingChannelSource{lead}}}});
    }
}

} // namespace build_mixer_devices_test
