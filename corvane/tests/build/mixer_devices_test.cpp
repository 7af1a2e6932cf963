// Mixer devices compiled whole through the build: devices running on their parameters under their step's
// state key, the position built only for an active device that reads it, sends into removed channels, and
// the level and note-activity probes: what they record, the ids they report under, their order from build
// to build, and that they leave the output samples alone.

#include "corvane/src/build/build.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/ops/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using namespace corvane::document;
using clip::mixer::ChannelSource;
using clip::mixer::MixerChannel;
using clip::mixer::Step;
using clip::mixer::StepKind;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;
using corvane::build::Build;
using corvane::build::LeaveOutReason;
using corvane::build::ProbeRecord;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using data_type::ChannelLayout;
using data_type::ChannelType;

const ClipId a = id_with<ClipId>(0xa, 0xa);
const AssetId asset = id_with<AssetId>(0xa55e7, 1);
const ChannelId lead = id_with<ChannelId>(0xc4, 1);
const ChannelId bus = id_with<ChannelId>(0xc4, 2);
const ChannelId synth = id_with<ChannelId>(0xc4, 3);
const ChannelId idle = id_with<ChannelId>(0xc4, 4);
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

StepId step_id(std::uint64_t n)
{
    return id_with<StepId>(0x57, n);
}
Step device_step(Device device, std::uint64_t n, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(std::move(device)), step_id(n), bypassed};
}
Step device_step(DeviceKind kind, std::uint64_t n, bool bypassed = false)
{
    return device_step(Device(kind), n, bypassed);
}
Step send_step(const ChannelId& target, std::uint64_t n, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::send(target), step_id(n), bypassed};
}

Build build_of(const Document& document, bool probes = true, bool fixed = false)
{
    corvane::build::BuildState state;
    state.options.collect_probes = probes;
    state.options.fixed_parameters = fixed;
    auto build = corvane::build::compile_document(document, state);
    if (!build.ok())
        ADD_FAILURE() << build.error().message();
    return build.ok() ? std::move(*build) : Build{};
}

// An audio clip on a mono asset whose core output feeds channel `lead`, its one output.
DocumentFixture audio_fixture(ChannelType lead_type = mono)
{
    DocumentFixture f;
    f.asset(asset, 4000, 48000, ChannelLayout::mono)
        .clip(a, corvane_test::audio_core(asset, 10, 50, 150, 200))
        .output(a, lead, lead_type);
    return f;
}
void route_core(Document& document)
{
    document.clips.at(a).connections.outputs.insert_or_assign(
        ChannelSource{ChannelSource::CoreOutput{OutputId::checked("output")}}, lead);
}

// The clip's mixer:
//   synth (notes, unnamed): a subtractive device, then a send into lead;
//   idle (notes): nothing;
//   lead ("Lead Vox", mono, output 1): a compressor, a bypassed gain, a pan, then a send into bus;
//   bus (stereo, output 2): a delay.
Document probed_document(std::optional<std::uint32_t> seed)
{
    DocumentFixture f = audio_fixture();
    f.output(a, bus, stereo);
    Document document = f.document(seed);
    route_core(document);
    clip::mixer::Mixer& mixer = document.clips.at(a).mixer;
    mixer.channel(lead)->name = "Lead Vox";
    mixer.channel(lead)->steps = {device_step(DeviceKind::compressor, 3),
                                  device_step(DeviceKind::gain, 4, true), device_step(DeviceKind::pan, 5),
                                  send_step(bus, 6)};
    mixer.channel(bus)->steps = {device_step(DeviceKind::delay, 7)};
    mixer.push_channel(synth, MixerChannel{{device_step(DeviceKind::subtractive, 1), send_step(lead, 2)},
                                           std::nullopt,
                                           ChannelType::notes()});
    mixer.push_channel(idle, MixerChannel{{}, std::nullopt, ChannelType::notes()});
    if (seed)
    {
        // Records and routes filled again in another order and bucket count.
        std::unordered_map<ChannelId, MixerChannel> records;
        records.reserve(64 + *seed);
        std::vector<ChannelId> ids = mixer.channels;
        std::rotate(ids.begin(), ids.begin() + *seed % ids.size(), ids.end());
        for (const ChannelId& id : ids)
            records.emplace(id, mixer.channel_records.at(id));
        mixer.channel_records = std::move(records);
    }
    return document;
}

using RecordKey = std::tuple<int, std::optional<ChannelId>, std::optional<StepId>, std::string>;

RecordKey key_of(const ProbeRecord& record)
{
    return {record.kind, record.channel, record.step, record.meter};
}

TEST(MixerProbes, EachRecordReportsUnderItsIdAndTheSamplesStayTheSame)
{
    const Document document = probed_document(std::nullopt);
    const Build build = build_of(document);
    ASSERT_TRUE(build.left_out.empty());

    std::vector<RecordKey> got;
    for (const ProbeRecord& record : build.probes)
    {
        EXPECT_EQ(record.clip, a);
        got.push_back(key_of(record));
    }
    const std::vector<RecordKey> expected = {
        {0, std::nullopt, std::nullopt, ""},
        // synth: notes in, a synth makes it mono.
        {16, synth, std::nullopt, ""},
        {13, synth, step_id(1), ""},
        {14, synth, step_id(1), ""},
        {11, synth, std::nullopt, ""},
        {12, synth, std::nullopt, ""},
        {16, idle, std::nullopt, ""},
        {17, idle, std::nullopt, ""},
        {9, lead, std::nullopt, ""},
        {10, lead, std::nullopt, ""},
        {15, lead, step_id(3), "gain_reduction"},
        {13, lead, step_id(3), ""},
        {14, lead, step_id(3), ""},
        {13, lead, step_id(4), ""},
        {14, lead, step_id(4), ""},
        {13, lead, step_id(5), ""},
        {14, lead, step_id(5), ""},
        {11, lead, std::nullopt, ""},
        {12, lead, std::nullopt, ""},
        {9, bus, std::nullopt, ""},
        {10, bus, std::nullopt, ""},
        {13, bus, step_id(7), ""},
        {14, bus, step_id(7), ""},
        {11, bus, std::nullopt, ""},
        {12, bus, std::nullopt, ""},
    };
    std::vector<RecordKey> sorted_got = got;
    std::vector<RecordKey> sorted_expected = expected;
    std::sort(sorted_got.begin(), sorted_got.end());
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(sorted_got, sorted_expected);

    const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
    const std::string unnamed = corvane::build::name_or_prefixed_id(std::nullopt, "channel_", synth.uuid);
    for (const std::string& name : {std::string("lead_vox_rms"), std::string("lead_vox_peak"),
                                    unnamed + "_rms", unnamed + "_peak", std::string("device_meter")})
        EXPECT_TRUE(std::any_of(function.variables.begin(), function.variables.end(),
                                [&](const auto& variable) { return variable.name == name; }))
            << name;

    corvane_test::ClipRunSetting setting;
    setting.blocks = 3;
    setting.body_dist = 100.0f;
    const corvane_test::ClipRun run = corvane_test::run_clip(build, a, setting);
    ASSERT_EQ(run.blocks.size(), setting.blocks);
    std::vector<std::size_t> reports(build.probes.size() * setting.blocks, 0);
    for (const corvane_test::ClipEvent& event : run.events)
    {
        if (event.code == 5)
            continue;
        ASSERT_TRUE(event.has_payload) << event.code;
        const bool notes = event.code >= 0x1000000;
        const std::size_t position = static_cast<std::size_t>(event.code - (notes ? 0x1000000 : 1024));
        ASSERT_LT(position, build.probes.size()) << event.code;
        EXPECT_EQ(build.probes[position].kind >= 16, notes) << event.code;
        ++reports[event.block * build.probes.size() + position];
    }
    EXPECT_TRUE(std::all_of(reports.begin(), reports.end(), [](std::size_t n) { return n == 1; }));

    const corvane_test::ClipRun quiet = corvane_test::run_clip(build_of(document, false), a, setting);
    ASSERT_EQ(quiet.blocks.size(), setting.blocks);
    for (std::size_t k = 0; k < setting.blocks; ++k)
        EXPECT_EQ(quiet.blocks[k].outputs, run.blocks[k].outputs) << "block " << k;
    for (const corvane_test::ClipEvent& event : quiet.events)
        EXPECT_EQ(event.code, 5);
}

TEST(MixerProbes, ShuffledDocumentsGiveTheSameProbeList)
{
    const Build plain = build_of(probed_document(std::nullopt));
    ASSERT_FALSE(plain.probes.empty());
    for (const std::uint32_t seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        EXPECT_EQ(build_of(probed_document(seed)).probes, plain.probes);
    }
}

// The stateful operator applications of kind `Op` with their state keys.
template <class Op> std::vector<tarnel::hir::StateKey> keys_of(const Build& build)
{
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
    const StepId zero_low = id_with<StepId>(0x57, 0);
    Document document = audio_fixture().document();
    route_core(document);
    document.clips.at(a).mixer.channel(lead)->steps = {
        device_step(quieter, 1),
        Step{std::nullopt, std::nullopt, StepKind::device(Device(DeviceKind::filter)), zero_low, false},
        device_step(DeviceKind::delay, 0xd1)};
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
    gained_steps.erase(gained_steps.begin() + 1, gained_steps.end());
    const float amplitude = std::pow(10.0f, -6.0f / 20.0f);
    for (const bool fixed : {false, true})
    {
        SCOPED_TRACE(fixed ? "fixed parameters" : "live parameters");
        const Build build = build_of(gained, false, fixed);
        const corvane_test::ClipRun run = corvane_test::run_clip(build, a, setting);
        ASSERT_EQ(run.blocks.size(), dry.blocks.size());
        for (std::size_t k = 0; k < run.blocks.size(); ++k)
            for (std::size_t i = 0; i < run.blocks[k].outputs[0].size(); ++i)
                ASSERT_NEAR(run.blocks[k].outputs[0][i], dry.blocks[k].outputs[0][i] * amplitude,
                            std::fabs(dry.blocks[k].outputs[0][i]) * 1e-5f)
                    << "block " << k << " frame " << i;
        const corvane::build::DeviceParamKey key{
            a, DeviceParamPath{lead, step_id(1), DeviceParamId::checked("gain")}};
        EXPECT_EQ(build.device_params.contains(key), !fixed);
    }

    const Build build = build_of(document, false);
    ASSERT_TRUE(build.left_out.empty());
    EXPECT_EQ(keys_of<tarnel::ops::Filter>(build), std::vector{tarnel::hir::StateKey(0x2545F4914F6CDD1D)});
    EXPECT_EQ(keys_of<tarnel::ops::Delay>(build), std::vector{tarnel::hir::StateKey(0xd1)});
}

TEST(MixerDevices, ThePositionIsBuiltOnlyForAnActiveDeviceThatReadsIt)
{
    // The audio core keeps its own position; the clip's is built from its own head duration.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::size_t positions;
    };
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
        EXPECT_EQ(std::count_if(variables.begin(), variables.end(),
                                [](const auto& variable) { return variable.name == "own_head_dur"; }),
                  static_cast<std::ptrdiff_t>(test.positions));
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
        mixer.channel(lead)->steps = {send_step(bus, 1, bypassed)};
        ASSERT_TRUE(mixer.remove_channel(bus).has_value());
        const Build build = build_of(document);
        EXPECT_EQ(build.left_out.at(a), LeaveOutReason{LeaveOutReason::Issue{
                                            DocumentIssue{DocumentIssue::DanglingChannelSource{lead}}}});
    }
}

} // namespace
