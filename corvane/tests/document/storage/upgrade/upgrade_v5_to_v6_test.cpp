/*
 * Checks the step from version 5 to version 6, where compressor ratios become percentages,
 * instruments become subtractive devices, and connections that point at a compressor's ratio or a
 * filter's cutoff are adjusted to match. One prepared clip with repeated channel and step ids is
 * the starting point; the tests add connections to it or swap its first device, upgrade it and
 * read it back under the same fixed id. Which device a connection path means is decided by the
 * first match in the mixer, and many of the cases exist to pin that down.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v2_to_v6.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/storage/upgrade/upgrade_steps_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace document_storage_upgrade_upgrade_v5_to_v6_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using namespace corvane::document::storage::upgrade;
using namespace corvane_test;

const ClipId clip_id = upgrade_id<ClipId>(0xc1, 1);
const ChannelId main_channel = upgrade_id<ChannelId>(0x31, 1);
const ChannelId other_channel = upgrade_id<ChannelId>(0x31, 2);
const ChannelId missing_channel = upgrade_id<ChannelId>(0x31, 9);
const StepId compressor_step = upgrade_id<StepId>(0x51, 1);
const StepId filter_step = upgrade_id<StepId>(0x51, 2);
const StepId gain_step = upgrade_id<StepId>(0x51, 3);
const StepId send_step = upgrade_id<StepId>(0x51, 4);
const StepId widener_step = upgrade_id<StepId>(0x51, 5);
const StepId instrument_step = upgrade_id<StepId>(0x51, 6);
const StepId shadowed_step = upgrade_id<StepId>(0x51, 7);
// Used by two steps of the main channel, a compressor and then a filter.
const StepId twice_step = upgrade_id<StepId>(0x51, 8);
// Absent from the first channel only: the second channel with the main channel's id does hold a
// filter under it. A path through main_channel must still treat the step as missing.
const StepId missing_step = upgrade_id<StepId>(0x51, 9);
const ModulatorId lfo = upgrade_id<ModulatorId>(0x21, 1);
// Not part of the patch that clip_with_mixer builds. Sources and bases that name it are still
// expected to carry over.
const ModulatorId button = upgrade_id<ModulatorId>(0x21, 2);
const ModulatorId dice = upgrade_id<ModulatorId>(0x21, 3);

// Gives each step the same name, so the checks also show that names survive the upgrade.
StepV5 step(StepId id, StepKindV5 kind)
{
    return StepV5{id, "Step", std::move(kind), false, std::nullopt};
}

// The main channel holds one step of each kind that matters here. A second channel with the main channel's
// id holds a compressor and a filter under ids that the first channel gives a gain and a filter: a path
// finds the first channel only. Within the first channel one step id is used by a compressor and then a
// filter: the first one counts.
ClipV5 clip_with_mixer()
{
    ClipV5 clip;
    clip.name = "Synth";
    clip.color = 2;
    clip.core = NotesCoreV5{{}, {0, 0, 96, 96}};
    clip.core_input_values.emplace(CoreInputId::checked("gain"), InputValueV1(true));
    clip.instances.emplace(upgrade_id<InstanceId>(0xb1, 1), InstanceV1{upgrade_id<ClipId>(0xc9, 9), {}});
    clip.patch.modulators.emplace(lfo, ModulatorV5{"Lfo", LfoModulatorV1{1.0f, true}});
    clip.patch.modulators.emplace(dice, ModulatorV5{std::nullopt, RandomModulatorV5{false, 42}});
    // Not the order in which the two modulators were added, so a rebuilt order would differ.
    clip.patch.order = {dice, lfo};

    ChannelV5 main{main_channel, "Main", InputTypeV5::notes, {}};
    // The order of these steps matters to the tests: converted_device replaces the device at
    // position 0, and the mixer test expects the stereo conversion at position 5.
    main.steps.push_back(
        step(instrument_step, DeviceV5(InstrumentDeviceV5{5.0f, 100.0f, 0.5f, 200.0f, 0.5f})));
    main.steps.push_back(
        step(compressor_step, DeviceV5(CompressorDeviceV1{-12.0f, 4.0f, 5.0f, 50.0f, 3.0f, 1.0f})));
    main.steps.push_back(step(filter_step, DeviceV5(FilterDevice{FilterModeV5::notch, 1000.0f, 0.5f})));
    main.steps.push_back(step(gain_step, DeviceV5(GainDevice{0.5f})));
    main.steps.push_back(step(send_step, other_channel));
    main.steps.push_back(step(widener_step, DeviceV5(ToStereoDevice{})));
    main.steps.push_back(step(shadowed_step, DeviceV5(FilterDevice{FilterModeV5::high_pass, 80.0f, 0.1f})));
    // As the first match is the compressor, "ratio" under this id is renamed and "cutoff" is not
    // rescaled. If the filter after it counted, both results would be the other way round.
    main.steps.push_back(step(twice_step, DeviceV5(CompressorDeviceV1{0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f})));
    main.steps.push_back(step(twice_step, DeviceV5(FilterDevice{FilterModeV5::low_pass, 500.0f, 0.7f})));
    // Sets a bypass flag and a label on one step, since step() leaves both at their plain values.
    main.steps.back().bypassed = true;
    main.steps.back().label = "Twice";
    clip.mixer.channels.push_back(std::move(main));
    // A lookup that went on into this channel would give itself away: "ratio" on gain_step would
    // be renamed because of the compressor here, and "cutoff" on missing_step would be rescaled
    // because of the filter.
    clip.mixer.channels.push_back(
        ChannelV5{main_channel,
                  "Shadow",
                  InputTypeV5::audio_mono,
                  {step(gain_step, DeviceV5(CompressorDeviceV1{0.0f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f})),
                   step(shadowed_step, DeviceV5(CompressorDeviceV1{0.0f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f})),
                   step(missing_step, DeviceV5(FilterDevice{FilterModeV5::low_pass, 1.0f, 1.0f}))}});
    clip.mixer.channels.push_back(ChannelV5{other_channel, std::nullopt, InputTypeV5::audio_stereo, {}});
    clip.mixer.outputs = {main_channel};
    clip.connections.outputs.emplace(ChannelSourceV1(OutputId::checked("main")), main_channel);
    return clip;
}

// Stores the clip under clip_id, the key that upgraded() reads.
StoredDocumentV5 document_with(ClipV5 clip)
{
    StoredDocumentV5 document = upgrade_frame<StoredDocumentV5>();
    document.clips.emplace(clip_id, std::move(clip));
    return document;
}

InputPathV5 device_param(ChannelId channel, StepId step, std::string_view name)
{
    return DeviceParamPathV5{channel, step, DeviceParamId::checked(name)};
}

// Two number mappings of opposite sign with a bool mapping between them. A rescale has to reach
// both numbers, keep their signs, and leave the bool mapping and the order of the sources alone.
std::vector<ModulationSourceV1> sources_of_depth(float depth)
{
    return {{lfo, NumberMappingV1{depth}}, {button, BoolMappingV1{}}, {dice, NumberMappingV1{-depth}}};
}

// Returns a reference into the document, so the document has to outlive its use. Throws if the
// clip is gone.
const ClipV6& upgraded(const StoredDocumentV6& document)
{
    return document.clips.at(clip_id);
}

// A stored connection path and what it has to become. The label names the case in failure output.
struct PathCase
{
    std::string label;
    InputPathV5 stored;
    InputPathV5 expected;
    // Whether the number mappings' depths are divided by 1200.
    bool rescaled;
};

TEST(UpgradeV5ToV6, RenamesCompressorRatiosAndRescalesFilterCutoffs)
{
    // Two pairs change anything: "ratio" on a compressor is renamed and "cutoff" on a filter has
    // its depths rescaled. The crossed cases, such as "cutoff" on a compressor or "ratio" on a
    // filter, show that the name alone is not enough, and the modulator and core input cases show
    // that the same words outside device paths are left alone.
    const std::vector<PathCase> cases = {
        {"compressor ratio", device_param(main_channel, compressor_step, "ratio"),
         device_param(main_channel, compressor_step, "compression"), false},
        {"compressor attack", device_param(main_channel, compressor_step, "attack"),
         device_param(main_channel, compressor_step, "attack"), false},
        {"compressor cutoff", device_param(main_channel, compressor_step, "cutoff"),
         device_param(main_channel, compressor_step, "cutoff"), false},
        {"filter cutoff", device_param(main_channel, filter_step, "cutoff"),
         device_param(main_channel, filter_step, "cutoff"), true},
        {"filter resonance", device_param(main_channel, filter_step, "resonance"),
         device_param(main_channel, filter_step, "resonance"), false},
        {"filter ratio", device_param(main_channel, filter_step, "ratio"),
         device_param(main_channel, filter_step, "ratio"), false},
        {"gain ratio", device_param(main_channel, gain_step, "ratio"),
         device_param(main_channel, gain_step, "ratio"), false},
        {"send ratio", device_param(main_channel, send_step, "ratio"),
         device_param(main_channel, send_step, "ratio"), false},
        {"send cutoff", device_param(main_channel, send_step, "cutoff"),
         device_param(main_channel, send_step, "cutoff"), false},
        {"missing step ratio", device_param(main_channel, missing_step, "ratio"),
         device_param(main_channel, missing_step, "ratio"), false},
        {"missing step cutoff", device_param(main_channel, missing_step, "cutoff"),
         device_param(main_channel, missing_step, "cutoff"), false},
        {"missing channel ratio", device_param(missing_channel, compressor_step, "ratio"),
         device_param(missing_channel, compressor_step, "ratio"), false},
        {"missing channel cutoff", device_param(missing_channel, filter_step, "cutoff"),
         device_param(missing_channel, filter_step, "cutoff"), false},
        {"a compressor only in the second channel of the id", device_param(main_channel, gain_step, "ratio"),
         device_param(main_channel, gain_step, "ratio"), false},
        {"a filter whose id the second channel gives a compressor",
         device_param(main_channel, shadowed_step, "ratio"),
         device_param(main_channel, shadowed_step, "ratio"), false},
        {"a filter whose id the second channel gives a compressor, cutoff",
         device_param(main_channel, shadowed_step, "cutoff"),
         device_param(main_channel, shadowed_step, "cutoff"), true},
        {"a compressor and then a filter under one id, ratio",
         device_param(main_channel, twice_step, "ratio"),
         device_param(main_channel, twice_step, "compression"), false},
        {"a compressor and then a filter under one id, cutoff",
         device_param(main_channel, twice_step, "cutoff"), device_param(main_channel, twice_step, "cutoff"),
         false},
        {"modulator parameter", ModulatorParamPathV11{lfo, ModulatorParamId::checked("ratio")},
         ModulatorParamPathV11{lfo, ModulatorParamId::checked("ratio")}, false},
        {"core input", CoreInputId::checked("cutoff"), CoreInputId::checked("cutoff"), false},
        {"instance input",
         InstanceInputPathV11{upgrade_id<InstanceId>(0xb1, 1), upgrade_id<ClipInputId>(0x11, 1)},
         InstanceInputPathV11{upgrade_id<InstanceId>(0xb1, 1), upgrade_id<ClipInputId>(0x11, 1)}, false},
    };
    // On a filter cutoff these become 1, -0.5, 1/1200 and 0. On other paths they must stay exactly
    // as they are.
    for (const float depth : {1200.0f, -600.0f, 1.0f, 0.0f})
        for (const PathCase& path : cases)
        {
            SCOPED_TRACE(path.label + ", depth " + std::to_string(depth));
            ClipV5 clip = clip_with_mixer();
            clip.connections.inputs.emplace(path.stored, sources_of_depth(depth));
            // A base names a modulator and has no depth, so the rename applies to it but the
            // rescale has nothing to change.
            clip.connections.bases.emplace(path.stored, button);
            const StoredDocumentV6 after = upgrade_v5_to_v6(document_with(std::move(clip)));
            const ConnectionsV5& connections = upgraded(after).connections;

            ASSERT_EQ(connections.inputs.size(), 1U);
            EXPECT_EQ(debug_text(connections.inputs.begin()->first), debug_text(path.expected));
            // Written as a division by 1200 because the comparison is exact: multiplying by a
            // rounded reciprocal can differ in the last bit.
            const float scaled = path.rescaled ? depth / 1200.0f : depth;
            const float negative = path.rescaled ? -depth / 1200.0f : -depth;
            EXPECT_TRUE(connections.inputs.begin()->second ==
                        (std::vector<ModulationSourceV1>{{lfo, NumberMappingV1{scaled}},
                                                         {button, BoolMappingV1{}},
                                                         {dice, NumberMappingV1{negative}}}));
            ASSERT_EQ(connections.bases.size(), 1U);
            EXPECT_EQ(debug_text(connections.bases.begin()->first), debug_text(path.expected));
            EXPECT_EQ(connections.bases.begin()->second, button);
            // The clip was moved into the document, so the outputs are compared with those of a
            // freshly built one.
            EXPECT_TRUE(connections.outputs == clip_with_mixer().connections.outputs);
        }
}

TEST(UpgradeV5ToV6, ARenamedRatioReplacesAStoredCompressionOfTheSameStep)
{
    // "compression" orders before "ratio", so the renamed ratio comes later in the old order and wins.
    ClipV5 clip = clip_with_mixer();
    const InputPathV5 compression = device_param(main_channel, compressor_step, "compression");
    const InputPathV5 ratio = device_param(main_channel, compressor_step, "ratio");
    const InputPathV5 attack = device_param(main_channel, compressor_step, "attack");
    clip.connections.inputs = {{compression, sources_of_depth(1.0f)},
                               {ratio, sources_of_depth(2.0f)},
                               {attack, sources_of_depth(3.0f)}};
    // The bases clash in the same way as the inputs, with lfo under the old "compression" and dice
    // under the ratio that is renamed onto it.
    clip.connections.bases = {{compression, lfo}, {ratio, dice}, {attack, button}};
    // On a filter step the ratio keeps its name, and both entries stay.
    const InputPathV5 filter_compression = device_param(main_channel, filter_step, "compression");
    const InputPathV5 filter_ratio = device_param(main_channel, filter_step, "ratio");
    clip.connections.inputs.emplace(filter_compression, sources_of_depth(4.0f));
    clip.connections.inputs.emplace(filter_ratio, sources_of_depth(5.0f));

    const StoredDocumentV6 after = upgrade_v5_to_v6(document_with(std::move(clip)));
    const ConnectionsV5& connections = upgraded(after).connections;
    // Five stored inputs leave four. The compressor's "compression" now holds depth 2 from the
    // ratio, its former depth 1 is gone, and the filter keeps depths 4 and 5 under two separate
    // names.
    EXPECT_TRUE(connections.inputs == (ConnectionInputsV5{{compression, sources_of_depth(2.0f)},
                                                          {attack, sources_of_depth(3.0f)},
                                                          {filter_compression, sources_of_depth(4.0f)},
                                                          {filter_ratio, sources_of_depth(5.0f)}}));
    EXPECT_TRUE(connections.bases == (ConnectionBasesV5{{compression, dice}, {attack, button}}));
}

// Sends one device through the whole document upgrade by putting it in place of the instrument on
// the first step.
StepKindV6 converted_device(DeviceV5 device)
{
    ClipV5 clip = clip_with_mixer();
    clip.mixer.channels.at(0).steps.at(0).kind = std::move(device);
    // The upgraded document is a temporary that ends with this statement. The kind is returned by
    // value, so nothing refers to it afterwards.
    return upgraded(upgrade_v5_to_v6(document_with(std::move(clip)))).mixer.channels.at(0).steps.at(0).kind;
}

// The percentage is (1 - 1 / ratio) * 100, so a ratio of 4 gives (1 - 0.25) * 100 = 75. The result
// is not limited to 0 to 100: a ratio below 1 gives a negative percentage and -2 gives 150.
TEST(UpgradeV5ToV6, CompressorRatiosBecomePercentages)
{
    for (const float ratio : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 4.0f, 20.0f, -2.0f})
    {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        const StepKindV6 kind = converted_device(CompressorDeviceV1{-18.0f, ratio, 3.0f, 40.0f, 2.5f, 1.5f});
        // Compared exactly with the upgraded value, so a rearranged formula in the conversion
        // could fail here through rounding alone.
        const float percent = (1.0f - 1.0f / ratio) * 100.0f;
        EXPECT_TRUE(kind == StepKindV6(DeviceV6(CompressorDevice{-18.0f, percent, 3.0f, 40.0f, 2.5f, 1.5f})));
    }
    const auto percent_of = [](float ratio)
    {
        const StepKindV6 kind = converted_device(CompressorDeviceV1{0.0f, ratio, 0.0f, 0.0f, 0.0f, 0.0f});
        return std::get<CompressorDevice>(std::get<DeviceV6>(kind)).compression_percent;
    };
    // Known results, independent of the formula repeated above. A ratio of 0 divides by zero,
    // which in floating point gives infinity, and the percentage becomes minus infinity without
    // raising an error.
    EXPECT_EQ(percent_of(1.0f), 0.0f);
    EXPECT_EQ(percent_of(2.0f), 50.0f);
    EXPECT_EQ(percent_of(4.0f), 75.0f);
    EXPECT_EQ(percent_of(0.5f), -100.0f);
    EXPECT_EQ(percent_of(0.0f), -std::numeric_limits<float>::infinity());
}

// Builds the device expected from the instrument {5, 100, level, 200, gain}: 5, 100 and 200
// reappear in the first, second and fourth place, sustain and gain are passed in converted, and
// the values from the sixth place on are the same in each expectation.
SubtractiveDeviceV6 subtractive_with(float sustain_percent, float gain_db)
{
    return {5.0f, 100.0f, sustain_percent, 200.0f, gain_db, 0.0f, 50.0f, 0.0f, 2500.0f, 0.70710677f,
            0.0f, 5.0f,   200.0f,          70.0f,  300.0f};
}

TEST(UpgradeV5ToV6, InstrumentsBecomeSubtractiveSynthesisers)
{
    // Limits a level to the range 0 to 1, so -0.5 counts as 0 and 1.5 as 1.
    const auto clamped = [](float value) { return std::min(1.0f, std::max(0.0f, value)); };
    for (const float level : {-0.5f, 0.0f, 0.001f, 0.25f, 0.5f, 1.0f, 1.5f})
    {
        SCOPED_TRACE("level " + std::to_string(level));
        // The level as sustain with a fixed gain, and as gain with a fixed sustain.
        const float sustain_percent = clamped(level) * 100.0f;
        // A level of 0 makes the logarithm minus infinity, which the floor turns into -60. A level
        // of 0.5 gives about -6.02, and levels from 1 up give 0 because they are limited first.
        const float gain_db = std::max(-60.0f, 20.0f * std::log10(clamped(level)));
        // The instrument's gain of 1 converts to 0 decibels, so sustain is what varies here. The
        // next check holds sustain at 1, which is 100 percent, and varies the gain.
        EXPECT_TRUE(converted_device(InstrumentDeviceV5{5.0f, 100.0f, level, 200.0f, 1.0f}) ==
                    StepKindV6(DeviceV6(subtractive_with(sustain_percent, 0.0f))));
        EXPECT_TRUE(converted_device(InstrumentDeviceV5{5.0f, 100.0f, 1.0f, 200.0f, level}) ==
                    StepKindV6(DeviceV6(subtractive_with(100.0f, gain_db))));
    }
    // Converts sustain and gain with the other values at zero. The checks below read one field at
    // a time, so the rest does not matter.
    const auto converted = [](float sustain, float gain)
    {
        return std::get<SubtractiveDeviceV6>(
            std::get<DeviceV6>(converted_device(InstrumentDeviceV5{0.0f, 0.0f, sustain, 0.0f, gain})));
    };
    // Out-of-range levels end at the limits: sustain at 0 or 100 percent, gain at -60 or 0
    // decibels.
    EXPECT_EQ(converted(1.5f, 0.0f).sustain_percent, 100.0f);
    EXPECT_EQ(converted(-1.0f, 0.0f).sustain_percent, 0.0f);
    EXPECT_EQ(converted(0.5f, 0.0f).gain_db, -60.0f);
    EXPECT_EQ(converted(0.5f, -3.0f).gain_db, -60.0f);
    EXPECT_EQ(converted(0.5f, 1.0f).gain_db, 0.0f);
    EXPECT_EQ(converted(0.5f, 2.0f).gain_db, 0.0f);
    // A tolerance is needed because the expected value is itself rounded. The next check needs one
    // because 0.001 has no exact float form, so its result need not be exactly -60.
    EXPECT_NEAR(converted(0.5f, 0.5f).gain_db, -6.0206f, 1e-4f);
    EXPECT_NEAR(converted(0.5f, 0.001f).gain_db, -60.0f, 1e-4f);
}

// Covers what the step must leave alone, next to the devices it converts.
TEST(UpgradeV5ToV6, BringsTheMixerToVersionSixAndCarriesTheRestOver)
{
    const ClipV5 before = clip_with_mixer();
    const StoredDocumentV5 document = document_with(before);
    const StoredDocumentV6 after = upgrade_v5_to_v6(document);
    expect_same_frame(document, after);
    ASSERT_EQ(clip_ids(after.clips), clip_ids(document.clips));
    const ClipV6& clip = upgraded(after);

    expect_same_looks_and_instances(before, clip);
    EXPECT_TRUE(clip.core == before.core);
    EXPECT_TRUE(clip.patch == before.patch);
    // Equality holds because clip_with_mixer stores an output but no inputs or bases, so there is
    // no path to rename and no depth to rescale.
    EXPECT_TRUE(clip.connections == before.connections);
    EXPECT_EQ(clip.mixer.outputs, before.mixer.outputs);
    ASSERT_EQ(clip.mixer.channels.size(), before.mixer.channels.size());
    for (std::size_t c = 0; c < before.mixer.channels.size(); ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        const ChannelV5& old_channel = before.mixer.channels[c];
        const ChannelV6& channel = clip.mixer.channels[c];
        EXPECT_EQ(channel.id, old_channel.id);
        EXPECT_EQ(channel.name, old_channel.name);
        EXPECT_EQ(channel.input_type, old_channel.input_type);
        ASSERT_EQ(channel.steps.size(), old_channel.steps.size());
        for (std::size_t s = 0; s < old_channel.steps.size(); ++s)
        {
            SCOPED_TRACE("step " + std::to_string(s));
            const StepV5& old_step = old_channel.steps[s];
            const StepV6& converted = channel.steps[s];
            EXPECT_EQ(converted.id, old_step.id);
            EXPECT_EQ(converted.name, old_step.name);
            EXPECT_EQ(converted.bypassed, old_step.bypassed);
            EXPECT_EQ(converted.label, old_step.label);
            if (const auto* send = std::get_if<ChannelId>(&old_step.kind))
            {
                EXPECT_TRUE(converted.kind == StepKindV6(*send));
                // A send holds no device, and reading it as one below would throw.
                continue;
            }
            const DeviceV5& old_device = std::get<DeviceV5>(old_step.kind);
            ASSERT_TRUE(std::holds_alternative<DeviceV6>(converted.kind));
            const DeviceV6& device = std::get<DeviceV6>(converted.kind);
            // Each kind keeps its place in the list; the compressor and the instrument have their own tests.
            EXPECT_EQ(device.index(), old_device.index());
            // The filter is among the kinds compared by value. Its own cutoff and mode stay as
            // they are, even though the depths of connections to that cutoff are divided.
            if (!std::holds_alternative<CompressorDeviceV1>(old_device) &&
                !std::holds_alternative<InstrumentDeviceV5>(old_device))
                expect_same_kind_and_value(old_device, device);
        }
    }
    // Names the kind outright for the step at position 5, the widener, where the loop only
    // compares it with its old form.
    EXPECT_TRUE(clip.mixer.channels[0].steps[5].kind == StepKindV6(DeviceV6(ToStereoDevice{})));
}

// An empty set of clips is valid input: the rest of the document carries over and no clip appears.
TEST(UpgradeV5ToV6, DocumentsWithoutClipsPass)
{
    const StoredDocumentV5 before = upgrade_frame<StoredDocumentV5>();
    const StoredDocumentV6 after = upgrade_v5_to_v6(before);
    expect_same_frame(before, after);
    EXPECT_TRUE(after.clips.empty());
}

} // namespace document_storage_upgrade_upgrade_v5_to_v6_test
