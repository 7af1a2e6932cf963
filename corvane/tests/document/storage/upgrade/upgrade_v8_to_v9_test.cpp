/*
 * Checks how the step from version 8 to version 9 converts mixer devices and the modulation depths
 * aimed at their parameters. Most tests build a document with one clip, one mixer and one
 * modulated target through one_clip, upgrade it, and read the depths back through mappings_after.
 * A depth is rescaled when its target names a device parameter whose scale changed; for a delay
 * time the new depth also depends on the time stored in the device. Results arrive in version 12
 * form, so target paths are converted before they are looked up.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace document_storage_upgrade_upgrade_v8_to_v9_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using corvane::document::storage::upgrade::upgrade_v8_to_v9;
using corvane_test::id_of;
using corvane_test::LogEvent;
using corvane_test::PinnedIds;
using corvane_test::RecordingLog;

// These ids are shared by the builders and the expectations. one_clip stores its clip under
// clip_id and mappings_after looks it up there, so the two must keep using the same constant.
const ClipId clip_id = id_of<ClipId>(1);
const ChannelId channel_a = id_of<ChannelId>(2);
const ChannelId channel_b = id_of<ChannelId>(3);
const StepId step_a = id_of<StepId>(4);
const StepId step_b = id_of<StepId>(5);
const ModulatorId modulator = id_of<ModulatorId>(6);

// Wraps a device in a step with fixed other fields; KeepsChannelsStepsAndSends covers those fields
// with varied values.
StepV8 device_step(const StepId& id, DeviceV8 device)
{
    return StepV8{id, "Step", StepKindV8(std::move(device)), false, std::nullopt};
}

ChannelV8 channel(const ChannelId& id, std::vector<StepV8> steps)
{
    return ChannelV8{id, std::nullopt, ChannelTypeV8(ChannelLayoutV8::stereo), std::move(steps)};
}

// The path names a channel, a step and a parameter, and nothing here checks that they exist. Tests
// for targets without a device rely on that.
InputPathV5 device_param(const ChannelId& channel, const StepId& step, std::string_view param)
{
    return InputPathV5(DeviceParamPathV5{channel, step, DeviceParamId::checked(param)});
}

ModulationMappingV1 number(float depth)
{
    return ModulationMappingV1(NumberMappingV1{depth});
}

// One clip with `mixer` and `mappings` from one modulator each onto `target`.
StoredDocumentV8 one_clip(MixerV8 mixer, InputPathV5 target, std::vector<ModulationMappingV1> mappings)
{
    // An empty list of mappings still creates an entry for the target, with no sources. Tests that
    // look only at the mixer use this form.
    ClipV8 clip;
    clip.mixer = std::move(mixer);
    std::vector<ModulationSourceV8> sources;
    for (ModulationMappingV1& mapping : mappings)
        sources.push_back(ModulationSourceV8{ModulationSourceKindV8(modulator), std::move(mapping)});
    clip.connections.inputs.emplace(std::move(target), std::move(sources));
    StoredDocumentV8 document;
    document.clips.emplace(clip_id, std::move(clip));
    return document;
}

// A refusal is recorded without stopping the caller, which then gets an empty document with no
// clip under clip_id.
StoredDocumentV12 upgraded(StoredDocumentV8 document)
{
    PinnedIds ids({corvane_test::uuid_of(900)});
    auto result = upgrade_v8_to_v9(std::move(document), ids);
    if (!result)
    {
        ADD_FAILURE() << result.error().message();
        return {};
    }
    return std::move(*result);
}

// The mappings onto `target` after the upgrade, where the path has its version-11 form.
std::vector<ModulationMappingV1> mappings_after(const StoredDocumentV12& document, const InputPathV5& target)
{
    // The visit rewraps whichever kind of path is held as the newer path type, leaving its
    // contents alone. Without this the stored target could not serve as a key into the upgraded
    // connections.
    const InputPathV11 path = std::visit([](const auto& kind) { return InputPathV11(kind); }, target);
    std::vector<ModulationMappingV1> mappings;
    // The sources are read in stored order, so tests can match results to inputs by index.
    for (const ModulationSourceV11& source : document.clips.at(clip_id).connections.inputs.at(path))
        mappings.push_back(source.mapping);
    return mappings;
}

float depth_of(const ModulationMappingV1& mapping)
{
    const auto* number = std::get_if<NumberMappingV1>(&mapping);
    if (number == nullptr)
    {
        ADD_FAILURE() << "not a number mapping";
        // NaN equals nothing, itself included, so the comparison in the caller fails as well
        // instead of passing on a made-up depth.
        return std::numeric_limits<float>::quiet_NaN();
    }
    return number->depth;
}

TEST(UpgradeV8ToV9, ConvertsEachDeviceKindToItsVersionNineKind)
{
    // The fields set here have distinct values, so the later comparison would show one that was
    // lost or swapped.
    SubtractiveDevice subtractive;
    subtractive.attack_ms = 5;
    subtractive.osc_kind = OscKindV8::square;
    subtractive.filter_mode = FilterModeV5::notch;
    subtractive.filter_release_ms = 300;
    struct Case
    {
        const char* name;
        DeviceV8 stored;
        DeviceV9 expected;
        std::size_t kind;
    };
    // Chorus and flanger depths change from a percentage to milliseconds: 50 becomes 6 for a
    // chorus (50 * 0.12) and 5 for a flanger (50 * 0.1). The chorus also loses its last value, 70,
    // while the flanger keeps its 45. A delay gains a mix of 35. The index is written out as a
    // number, so reordering the kinds in DeviceV9 fails here even if the device values still
    // match.
    const std::vector<Case> cases = {
        {"gain", GainDevice{-6}, GainDevice{-6}, 0},
        {"compressor", CompressorDevice{-20, 50, 10, 100, 6, 3}, CompressorDevice{-20, 50, 10, 100, 6, 3}, 1},
        {"filter", FilterDevice{FilterModeV5::band_pass, 800, 0.7F},
         FilterDevice{FilterModeV5::band_pass, 800, 0.7F}, 2},
        {"delay gains its mix", DelayDeviceV1{250, 40}, DelayDevice{250, 40, 35}, 3},
        {"chorus depth in ms, feedback dropped", ChorusDeviceV1{20, 50, 0.5F, 30, 70},
         ChorusDevice{20, 6, 0.5F, 30}, 4},
        {"flanger depth in ms", FlangerDeviceV1{3, 50, 0.25F, 60, 45}, FlangerDevice{3, 5, 0.25F, 60, 45}, 5},
        {"pan", PanDevice{-0.5F}, PanDevice{-0.5F}, 6},
        {"tremolo", TremoloDevice{80, 4}, TremoloDevice{80, 4}, 7},
        {"to_stereo", ToStereoDevice{}, ToStereoDevice{}, 9},
        {"subtractive", subtractive, subtractive, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MixerV8 mixer;
        mixer.channels.push_back(channel(channel_a, {device_step(step_a, c.stored)}));
        // The target is a core input without sources, which keeps modulation out of a test about
        // devices.
        const StoredDocumentV12 result =
            upgraded(one_clip(std::move(mixer), InputPathV5(CoreInputId::checked("x")), {}));
        const StepKindV9& kind = result.clips.at(clip_id).mixer.channels.at(0).steps.at(0).kind;
        const auto* device = std::get_if<DeviceV9>(&kind);
        // A step can hold a channel id instead of a device, so the pointer is checked before it is
        // used.
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->index(), c.kind);
        EXPECT_TRUE(*device == c.expected);
    }
}

TEST(UpgradeV8ToV9, KeepsChannelsStepsAndSends)
{
    // The first channel holds a device step with its flag and last text set, followed by a step
    // that sends to channel_b. Only the device should change, gaining its mix of 35.
    MixerV8 mixer;
    mixer.channels.push_back(
        ChannelV8{channel_a,
                  "Drums",
                  ChannelTypeV8(ChannelLayoutV8::mono),
                  {StepV8{step_a, "Echo", StepKindV8(DeviceV8(DelayDeviceV1{100, 20})), true, "slap"},
                   StepV8{step_b, std::nullopt, StepKindV8(channel_b), false, std::nullopt}}});
    mixer.channels.push_back(ChannelV8{channel_b, std::nullopt, ChannelTypeV8(NotesChannelV8{}), {}});
    // The outputs are listed in the opposite order to the channels, so sorting them or rebuilding
    // them from the channel list would fail.
    mixer.outputs = {channel_b, channel_a};

    const StoredDocumentV12 result =
        upgraded(one_clip(std::move(mixer), InputPathV5(CoreInputId::checked("x")), {}));

    MixerV9 expected;
    expected.channels.push_back(
        ChannelV9{channel_a,
                  "Drums",
                  ChannelTypeV8(ChannelLayoutV8::mono),
                  {StepV9{step_a, "Echo", StepKindV9(DeviceV9(DelayDevice{100, 20, 35})), true, "slap"},
                   StepV9{step_b, std::nullopt, StepKindV9(channel_b), false, std::nullopt}}});
    expected.channels.push_back(ChannelV9{channel_b, std::nullopt, ChannelTypeV8(NotesChannelV8{}), {}});
    expected.outputs = {channel_b, channel_a};
    EXPECT_TRUE(result.clips.at(clip_id).mixer == expected);
}

TEST(UpgradeV8ToV9, RescalesDepthsOntoParametersWhoseScaleChanged)
{
    struct Case
    {
        const char* name;
        DeviceV8 device;
        std::string_view param;
        float depth;
        float expected;
    };
    // For a delay, 100 ms plus 100 is 200, a ratio of 2 and so 1 octave. 100 plus -200 is held at
    // 1 ms, giving log2(1/100), about -6.64, and 500 plus 5000 is held at 2000, giving log2(4) =
    // 2. Chorus and flanger depths use the same factors as the devices: 0.5 becomes 0.06 and 0.05.
    // The remaining cases must stay as they are; a tremolo also has a "depth", so the parameter
    // name alone does not decide.
    const std::vector<Case> cases = {
        // Octaves of the delay time: log2(min(2000, max(1, delay + depth)) / delay).
        {"delay doubled", DelayDeviceV1{100, 0}, "delay", 100, 1.0F},
        {"delay halved", DelayDeviceV1{100, 0}, "delay", -50, -1.0F},
        {"delay unchanged", DelayDeviceV1{100, 0}, "delay", 0, 0.0F},
        {"delay held at 1 ms", DelayDeviceV1{100, 0}, "delay", -200, -6.6438562F},
        {"delay held at 2000 ms", DelayDeviceV1{500, 0}, "delay", 5000, 2.0F},
        {"delay up to 2000 ms", DelayDeviceV1{250, 0}, "delay", 1750, 3.0F},
        {"chorus depth", ChorusDeviceV1{20, 50, 1, 50, 0}, "depth", 0.5F, 0.06F},
        {"flanger depth", FlangerDeviceV1{3, 50, 1, 0, 50}, "depth", 0.5F, 0.05F},
        {"tremolo depth", TremoloDevice{50, 4}, "depth", 0.5F, 0.5F},
        {"chorus rate", ChorusDeviceV1{20, 50, 1, 50, 0}, "rate", 0.5F, 0.5F},
        {"chorus delay", ChorusDeviceV1{20, 50, 1, 50, 0}, "delay", 100, 100},
        {"flanger delay", FlangerDeviceV1{3, 50, 1, 0, 50}, "delay", 2, 2},
        {"delay feedback", DelayDeviceV1{100, 0}, "feedback", 100, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingLog sink;
        MixerV8 mixer;
        mixer.channels.push_back(channel(channel_a, {device_step(step_a, c.device)}));
        const InputPathV5 target = device_param(channel_a, step_a, c.param);
        const StoredDocumentV12 result = upgraded(one_clip(std::move(mixer), target, {number(c.depth)}));
        const std::vector<ModulationMappingV1> mappings = mappings_after(result, target);
        // Stops the test before mappings[0] is read from an empty list.
        ASSERT_EQ(mappings.size(), 1U);
        // The comparison allows a few units of float rounding, which the logarithm and the factors
        // need.
        EXPECT_FLOAT_EQ(depth_of(mappings[0]), c.expected);
        // Holding a delay at 1 or 2000 ms still gives a finite depth, so it is not logged as a
        // reset.
        EXPECT_TRUE(sink.events.empty());
    }
}

TEST(UpgradeV8ToV9, RescalesEveryNumberSourceOfATargetAndKeepsBoolSources)
{
    MixerV8 mixer;
    // The chorus factor does not depend on the stored depth of 50: 1 becomes 0.12 and -2 becomes
    // -0.24.
    mixer.channels.push_back(channel(channel_a, {device_step(step_a, ChorusDeviceV1{20, 50, 1, 50, 0})}));
    const InputPathV5 target = device_param(channel_a, step_a, "depth");

    // The boolean mapping sits between the two numbers, so it has to keep its place as well as its
    // kind, and the number after it must still be rescaled.
    const StoredDocumentV12 result = upgraded(
        one_clip(std::move(mixer), target, {number(1), ModulationMappingV1(BoolMappingV1{}), number(-2)}));

    const std::vector<ModulationMappingV1> mappings = mappings_after(result, target);
    ASSERT_EQ(mappings.size(), 3U);
    EXPECT_FLOAT_EQ(depth_of(mappings[0]), 0.12F);
    EXPECT_TRUE(std::holds_alternative<BoolMappingV1>(mappings[1]));
    EXPECT_FLOAT_EQ(depth_of(mappings[2]), -0.24F);
}

TEST(UpgradeV8ToV9, ResetsADelayDepthWithNoFiniteValueAndWarns)
{
    struct Case
    {
        const char* name;
        float delay_ms;
        float depth;
        std::string stored;
    };
    // With a delay of 0 the ratio 100/0 is infinite, and with -5 the ratio 5.5/-5 is negative and
    // has no logarithm. An infinite delay gives 2000/inf = 0, whose logarithm is minus infinity. A
    // NaN depth must also be reset and not be turned into a number by the 1 to 2000 ms limits. The
    // text in the last column is the stored depth, not the delay time.
    const std::vector<Case> cases = {
        {"no delay time", 0, 100, "100"},
        {"negative delay time", -5, 10.5F, "10.5"},
        {"depth not a number", 100, std::numeric_limits<float>::quiet_NaN(), "nan"},
        {"delay time infinite", std::numeric_limits<float>::infinity(), 3, "3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingLog sink;
        MixerV8 mixer;
        mixer.channels.push_back(channel(channel_a, {device_step(step_a, DelayDeviceV1{c.delay_ms, 0})}));
        const InputPathV5 target = device_param(channel_a, step_a, "delay");

        const StoredDocumentV12 result = upgraded(one_clip(std::move(mixer), target, {number(c.depth)}));

        const std::vector<ModulationMappingV1> mappings = mappings_after(result, target);
        ASSERT_EQ(mappings.size(), 1U);
        // The reset writes zero and calculates nothing, so no rounding allowance is needed.
        EXPECT_EQ(depth_of(mappings[0]), 0.0F);
        // Comparing the whole list requires exactly one warning per reset. Its fields lead to the
        // step concerned and keep the old depth, which the upgraded document no longer holds.
        const std::vector<LogEvent> expected = {
            {base::log::Level::warn,
             "corvane::document::storage",
             "Reset a delay modulation depth with no finite value in octaves",
             {{"clip", clip_id.to_string()},
              {"channel", channel_a.to_string()},
              {"step", step_a.to_string()},
              {"stored", c.stored}}}};
        EXPECT_EQ(sink.events, expected);
    }
}

TEST(UpgradeV8ToV9, LeavesTargetsThatNameNoDeviceAsTheyAre)
{
    // channel_a has one step, a send to channel_b, and the only delay device is step_b in
    // channel_b.
    MixerV8 mixer;
    mixer.channels.push_back(
        channel(channel_a, {StepV8{step_a, std::nullopt, StepKindV8(channel_b), false, std::nullopt}}));
    mixer.channels.push_back(channel(channel_b, {device_step(step_b, DelayDeviceV1{100, 0})}));
    struct Case
    {
        const char* name;
        InputPathV5 target;
        ModulationMappingV1 mapping;
    };
    // On that 100 ms delay, a depth of 100 would become 1.0, so a target matched by mistake shows
    // at once. A step must be sought within the channel the path names: step_b exists, but not in
    // channel_a. The boolean case does reach the device but has no depth to rescale, and the core
    // input merely shares the name "delay".
    const std::vector<Case> cases = {
        {"a send step", device_param(channel_a, step_a, "delay"), number(100)},
        {"a missing channel", device_param(id_of<ChannelId>(50), step_b, "delay"), number(100)},
        {"a missing step", device_param(channel_b, id_of<StepId>(51), "delay"), number(100)},
        {"a step of another channel", device_param(channel_a, step_b, "delay"), number(100)},
        {"a bool mapping", device_param(channel_b, step_b, "delay"), ModulationMappingV1(BoolMappingV1{})},
        {"a core input", InputPathV5(CoreInputId::checked("delay")), number(100)},
        {"a modulator parameter",
         InputPathV5(ModulatorParamPathV11{modulator, ModulatorParamId::checked("depth")}), number(100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The mixer is passed as a copy, so the same one serves the next case.
        const StoredDocumentV12 result = upgraded(one_clip(mixer, c.target, {c.mapping}));
        const std::vector<ModulationMappingV1> mappings = mappings_after(result, c.target);
        ASSERT_EQ(mappings.size(), 1U);
        EXPECT_TRUE(mappings[0] == c.mapping);
    }
}

} // namespace document_storage_upgrade_upgrade_v8_to_v9_test
