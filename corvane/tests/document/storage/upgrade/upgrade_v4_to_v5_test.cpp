/*
 * Checks the step from version 4 to version 5 on documents built in memory. Parameter positions in
 * connection paths have to become names found through the clip's own mixer and patch, connection
 * lists have to become maps, and random modulators have to gain a seed derived from their id. The
 * tables of devices and modulators feed both the input clip and the expected paths, so an entry's
 * position, its step id and its list of names have to stay in line. Most tests place one clip
 * under a fixed id, upgrade the document and read the clip back under that id.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v2_to_v6.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/storage/upgrade/upgrade_steps_fixture.h"

#include <string>
#include <string_view>

namespace document_storage_upgrade_upgrade_v4_to_v5_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using namespace corvane::document::storage::upgrade;
using namespace corvane_test;

const ClipId clip_id = upgrade_id<ClipId>(0xc1, 1);
const ChannelId main_channel = upgrade_id<ChannelId>(0x31, 1);
const ChannelId other_channel = upgrade_id<ChannelId>(0x31, 2);
// No channel of clip_with_every_kind has this id, and missing_step and missing_modulator are
// likewise given to nothing there, so paths that use them cannot be resolved.
const ChannelId missing_channel = upgrade_id<ChannelId>(0x31, 9);
const StepId send_step = upgrade_id<StepId>(0x52, 1);
const StepId repeated_step = upgrade_id<StepId>(0x53, 1);
const StepId send_after_device_step = upgrade_id<StepId>(0x54, 1);
const StepId missing_step = upgrade_id<StepId>(0x59, 9);
const ModulatorId number_modulator = upgrade_id<ModulatorId>(0x21, 1);
const ModulatorId bool_modulator = upgrade_id<ModulatorId>(0x21, 2);
const ModulatorId random_modulator = upgrade_id<ModulatorId>(0x21, 3);
const ModulatorId lfo_modulator = upgrade_id<ModulatorId>(0x21, 4);
const ModulatorId missing_modulator = upgrade_id<ModulatorId>(0x21, 9);
const InstanceId instance = upgrade_id<InstanceId>(0xb1, 1);

// One device of every kind, each on a step numbered after its kind's place, and the names its parameters
// have from version 5 on, by their former positions.
struct DeviceNames
{
    DeviceV1 device;
    // The entry at index i is the name expected for stored position i. The list can be shorter
    // than the device's values: the chorus has five values but four names, so position 4 is
    // already past the end and is expected as the text "4".
    std::vector<std::string_view> names;
};
const std::vector<DeviceNames>& every_device()
{
    // An entry's place decides its step id through device_step. Several tests use device_step(1)
    // directly and count on the compressor being there, so a new kind inserted ahead of it would
    // change what they check.
    static const std::vector<DeviceNames> devices = {
        {GainDevice{1.5f}, {"gain"}},
        {CompressorDeviceV1{-20.0f, 4.0f, 10.0f, 100.0f, 6.0f, 2.0f},
         {"threshold", "ratio", "attack", "release", "knee", "makeup"}},
        {FilterDeviceV1{800.0f, 0.5f}, {"cutoff", "resonance"}},
        {DelayDeviceV1{250.0f, 30.0f}, {"delay", "feedback"}},
        {ChorusDeviceV1{7.0f, 20.0f, 0.5f, 50.0f, 10.0f}, {"delay", "depth", "rate", "mix"}},
        {FlangerDeviceV1{2.0f, 40.0f, 0.25f, 60.0f, 50.0f}, {"delay", "depth", "rate", "feedback", "mix"}},
        {PanDevice{-0.5f}, {"pan"}},
        {TremoloDevice{80.0f, 4.0f}, {"depth", "rate"}},
        {ToStereoDevice{}, {}},
    };
    return devices;
}
// Maps a place in every_device to a step id: 0 is the gain, 1 the compressor, 8 the stereo
// conversion. The place is narrowed to one byte, so places from 256 on would repeat earlier ids.
StepId device_step(std::size_t kind)
{
    return upgrade_id<StepId>(0x51, static_cast<std::uint8_t>(kind));
}

// The counterpart of DeviceNames for modulators. It carries an explicit id because modulators sit
// in a map under their own id and not on a step.
struct ModulatorNames
{
    ModulatorId id;
    ModulatorContentV1 content;
    std::vector<std::string_view> names;
};
const std::vector<ModulatorNames>& every_modulator()
{
    // Names follow the stored positions, which need not be the order of the values in the
    // initializer: the LFO is built with its number first and its flag second, yet position 0 is
    // "bipolar" and position 1 is "frequency".
    static const std::vector<ModulatorNames> modulators = {
        {number_modulator,
         NumberInputV1{true, 0.25f, -1.0f, 2.0f},
         {"bipolar", "default_value", "min", "max"}},
        {bool_modulator, BoolInputV8{true}, {"default_value"}},
        {random_modulator, RandomModulatorV1{true}, {"bipolar"}},
        {lfo_modulator, LfoModulatorV1{3.0f, false}, {"bipolar", "frequency"}},
    };
    return modulators;
}

// Leaves name and label empty and the step active. A caller that needs other values changes the
// step after it has been added.
StepV2 step(StepId id, StepKindV1 kind)
{
    return StepV2{id, std::nullopt, std::move(kind), false, std::nullopt};
}

// A mixer with every device kind and a send on the main channel, a step id used twice (a gain, then a
// tremolo in a second channel of the same id) and a step id used by a device and then by a send.
ClipV4 clip_with_every_kind()
{
    ClipV4 clip;
    clip.name = "Everything";
    clip.color = 5;
    clip.is_public = true;
    clip.core = AudioCoreV12{upgrade_id<AssetId>(0xa1, 1), {1, 2, 3, 4}, LoadModeV3(StreamLoadV3{250})};
    clip.core_input_values.emplace(CoreInputId::checked("gain"), InputValueV1(0.5f));
    clip.instances.emplace(instance, InstanceV1{upgrade_id<ClipId>(0xc9, 9), {}});

    // Steps get their ids from the same index that path_cases uses, so the expected names can be
    // worked out without searching the mixer.
    ChannelV2 main{main_channel, "Main", InputTypeV1::audio_stereo, {}};
    for (std::size_t kind = 0; kind < every_device().size(); ++kind)
        main.steps.push_back(step(device_step(kind), every_device()[kind].device));
    // A send is a step whose kind is a channel id in place of a device, so it has no parameters to
    // name.
    main.steps.push_back(step(send_step, other_channel));
    main.steps.push_back(step(repeated_step, DeviceV1(GainDevice{0.5f})));
    main.steps.push_back(step(send_after_device_step, DeviceV1(GainDevice{0.5f})));
    // This send shares its id with the gain just before it. Position 0 is still expected to
    // resolve to "gain", so a send must not hide a device met earlier.
    main.steps.push_back(step(send_after_device_step, other_channel));
    // Gives one step a bypass flag and a label that differ from the values step() sets, so that
    // losing either in the upgrade would be noticed.
    main.steps.back().bypassed = true;
    main.steps.back().label = "B";
    clip.mixer.channels.push_back(std::move(main));
    // Under the repeated step id the first channel has a gain with one name and this one has a
    // tremolo with two. Position 1 therefore tells them apart: "rate" if the later device counts,
    // "1" if the earlier one did.
    clip.mixer.channels.push_back(ChannelV2{main_channel,
                                            "Again",
                                            InputTypeV1::audio_mono,
                                            {step(repeated_step, DeviceV1(TremoloDevice{50.0f, 2.0f}))}});
    clip.mixer.channels.push_back(ChannelV2{other_channel, std::nullopt, InputTypeV1::modulator_bool, {}});
    clip.mixer.channels.push_back(
        ChannelV2{upgrade_id<ChannelId>(0x31, 3), "Numbers", InputTypeV1::modulator_number, {}});
    clip.mixer.outputs = {main_channel, other_channel};

    for (const ModulatorNames& modulator : every_modulator())
        clip.patch.modulators.emplace(modulator.id, ModulatorV1{"M", modulator.content});
    // Differs from the order in which the modulators are added, so an upgrade that rebuilt the
    // order from the table's sequence would be caught.
    clip.patch.order = {lfo_modulator, random_modulator, number_modulator, bool_modulator};
    return clip;
}

StoredDocumentV4 document_with(ClipV4 clip)
{
    StoredDocumentV4 document = upgrade_frame<StoredDocumentV4>();
    document.clips.emplace(clip_id, std::move(clip));
    return document;
}

// Spells a position the way the upgrade is expected to when no name belongs to it. The trace
// labels use it too.
std::string decimal(std::uint64_t index)
{
    return std::to_string(index);
}

// A stored path and the path it has to become. The label names the case in failure output.
struct PathCase
{
    std::string label;
    InputPathV2 stored;
    InputPathV5 expected;
};

DeviceParamPathV5 device_param(ChannelId channel, StepId step, std::string_view name)
{
    return {channel, step, DeviceParamId::checked(name)};
}

ModulatorParamPathV11 modulator_param(ModulatorId modulator, std::string_view name)
{
    return {modulator, ModulatorParamId::checked(name)};
}

// Builds the cases in three groups: device positions, modulator positions, and single cases for
// paths that cannot be resolved, repeated step ids and paths that carry no position.
std::vector<PathCase> path_cases()
{
    std::vector<PathCase> cases;
    for (std::size_t kind = 0; kind < every_device().size(); ++kind)
    {
        const auto& names = every_device()[kind].names;
        // Runs one past the last name on purpose. For the compressor, positions 0 to 5 give
        // "threshold" to "makeup" and position 6 gives "6"; the stereo conversion has no names and
        // still yields one case, "0".
        for (std::size_t index = 0; index <= names.size(); ++index)
        {
            const std::string name = index < names.size() ? std::string(names[index]) : decimal(index);
            cases.push_back({"device kind " + decimal(kind) + " index " + decimal(index),
                             DeviceParamPathV2{main_channel, device_step(kind), index},
                             device_param(main_channel, device_step(kind), name)});
        }
    }
    // The same scheme for modulators, again with one position past the end: the LFO gives
    // "bipolar", "frequency" and then "2".
    for (const ModulatorNames& modulator : every_modulator())
        for (std::size_t index = 0; index <= modulator.names.size(); ++index)
        {
            const std::string name =
                index < modulator.names.size() ? std::string(modulator.names[index]) : decimal(index);
            cases.push_back(
                {"modulator kind " + decimal(modulator.content.index()) + " index " + decimal(index),
                 ModulatorParamPathV1{modulator.id, index}, modulator_param(modulator.id, name)});
        }
    // The largest 64-bit position. A conversion to a narrower or signed type on the way would
    // change its decimal text.
    const std::uint64_t large = 18446744073709551615U;
    // The lookup needs channel and step together: device_step(1) is a compressor in the main
    // channel, but a path that names it under the other channel keeps "1" and does not become
    // "ratio". Core inputs and instance inputs hold no position and have to come out unchanged.
    const std::vector<PathCase> others = {
        {"send step", DeviceParamPathV2{main_channel, send_step, 0},
         device_param(main_channel, send_step, "0")},
        {"missing step", DeviceParamPathV2{main_channel, missing_step, 1},
         device_param(main_channel, missing_step, "1")},
        {"step of another channel", DeviceParamPathV2{other_channel, device_step(1), 1},
         device_param(other_channel, device_step(1), "1")},
        {"missing channel", DeviceParamPathV2{missing_channel, device_step(0), 0},
         device_param(missing_channel, device_step(0), "0")},
        {"largest index", DeviceParamPathV2{main_channel, device_step(1), large},
         device_param(main_channel, device_step(1), "18446744073709551615")},
        {"step id met twice, the later device", DeviceParamPathV2{main_channel, repeated_step, 1},
         device_param(main_channel, repeated_step, "rate")},
        {"step id of a device and then a send", DeviceParamPathV2{main_channel, send_after_device_step, 0},
         device_param(main_channel, send_after_device_step, "gain")},
        {"missing modulator", ModulatorParamPathV1{missing_modulator, 0},
         modulator_param(missing_modulator, "0")},
        {"missing modulator, larger index", ModulatorParamPathV1{missing_modulator, 12},
         modulator_param(missing_modulator, "12")},
        {"core input", CoreInputId::checked("gain"), CoreInputId::checked("gain")},
        {"instance input", InstanceInputPathV11{instance, upgrade_id<ClipInputId>(0x11, 1)},
         InstanceInputPathV11{instance, upgrade_id<ClipInputId>(0x11, 1)}},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    return cases;
}

// Each case gets a fresh clip with a single stored path, used once as an input and once as a base,
// so both kinds of connection must translate paths alike.
TEST(UpgradeV4ToV5, NamesParametersFromTheClipsOwnMixerAndPatch)
{
    const std::vector<ModulationSourceV1> sources = {{lfo_modulator, NumberMappingV1{0.5f}},
                                                     {number_modulator, BoolMappingV1{}}};
    for (const PathCase& path : path_cases())
    {
        SCOPED_TRACE(path.label);
        ClipV4 clip = clip_with_every_kind();
        clip.connections.inputs.emplace_back(path.stored, sources);
        clip.connections.bases.emplace_back(path.stored, random_modulator);
        const StoredDocumentV5 after = upgrade_v4_to_v5(document_with(std::move(clip)));
        const ConnectionsV5& connections = after.clips.at(clip_id).connections;
        // Exactly one entry has to exist before begin() is dereferenced.
        ASSERT_EQ(connections.inputs.size(), 1U);
        // Comparing the debug text makes a failure show both paths in readable form.
        EXPECT_EQ(debug_text(connections.inputs.begin()->first), debug_text(path.expected));
        EXPECT_TRUE(connections.inputs.begin()->second == sources);
        ASSERT_EQ(connections.bases.size(), 1U);
        EXPECT_EQ(debug_text(connections.bases.begin()->first), debug_text(path.expected));
        EXPECT_EQ(connections.bases.begin()->second, random_modulator);
    }
}

TEST(UpgradeV4ToV5, ResolvesPathsOnlyAgainstTheClipThatHoldsThem)
{
    // Clip B's path names a compressor step that only clip A holds.
    StoredDocumentV4 document = document_with(clip_with_every_kind());
    // This clip has an empty mixer and an empty patch. Looked up in clip A, the two paths would
    // become "ratio" and "frequency"; here both have to keep the text "1".
    ClipV4 other;
    other.connections.inputs.emplace_back(DeviceParamPathV2{main_channel, device_step(1), 1},
                                          std::vector<ModulationSourceV1>{});
    other.connections.inputs.emplace_back(ModulatorParamPathV1{lfo_modulator, 1},
                                          std::vector<ModulationSourceV1>{});
    const ClipId other_id = upgrade_id<ClipId>(0xc0, 1);
    document.clips.emplace(other_id, std::move(other));

    const StoredDocumentV5 after = upgrade_v4_to_v5(std::move(document));
    const auto& inputs = after.clips.at(other_id).connections.inputs;
    EXPECT_TRUE(inputs.contains(device_param(main_channel, device_step(1), "1")));
    EXPECT_TRUE(inputs.contains(modulator_param(lfo_modulator, "1")));
}

// Reads up to sixteen hexadecimal digits, which fill 64 bits exactly. More significant digits
// could make stoull throw for being out of range.
std::uint64_t hex_half(const std::string& hex)
{
    return std::stoull(hex, nullptr, 16);
}

std::string without_hyphens(std::string text)
{
    std::erase(text, '-');
    return text;
}

// Turns each pair of digits into one byte in reading order, so "00112233-..." starts with the
// bytes 0x00, 0x11, 0x22, 0x33. The text needs 32 digits once the hyphens are gone.
ModulatorId id_from_text(const std::string& text)
{
    const std::string hex = without_hyphens(text);
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return ModulatorId{base::Uuid(bytes)};
}

// The expected seed is the first half of the id combined with the second half by exclusive or.
// Because it depends on the id alone, upgrading the same document again gives the same seed.
TEST(UpgradeV4ToV5, SeedsRandomModulatorsFromTheirIds)
{
    const std::vector<std::string> ids = {
        "00112233-4455-6677-8899-aabbccddeeff", "5f0e1d2c-3b4a-4968-8776-a5b4c3d2e1f0",
        "ffffffff-ffff-ffff-0000-000000000000", "01234567-89ab-cdef-0123-456789abcdef",
        "00000000-0000-0000-0000-000000000000", "c0ffee00-1234-4abc-9def-0fedcba98765"};
    PatchV1 patch;
    // The flag alternates with the index, so the comparison below also shows that each modulator
    // keeps its own.
    for (std::size_t i = 0; i < ids.size(); ++i)
        patch.modulators.emplace(id_from_text(ids[i]),
                                 ModulatorV1{std::nullopt, RandomModulatorV1{i % 2 == 0}});
    ClipV4 clip;
    clip.patch = patch;
    const StoredDocumentV5 after = upgrade_v4_to_v5(document_with(std::move(clip)));
    const PatchV5& converted = after.clips.at(clip_id).patch;

    ASSERT_EQ(converted.modulators.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(ids[i]);
        const std::string hex = without_hyphens(ids[i]);
        const std::uint64_t expected = hex_half(hex.substr(0, 16)) ^ hex_half(hex.substr(16));
        const ModulatorV5& modulator = converted.modulators.at(id_from_text(ids[i]));
        EXPECT_FALSE(modulator.name.has_value());
        EXPECT_TRUE(modulator.content == ModulatorContentV5(RandomModulatorV5{i % 2 == 0, expected}));
    }
    const auto seed_of = [&](std::size_t i)
    { return std::get<RandomModulatorV5>(converted.modulators.at(id_from_text(ids[i])).content).seed; };
    // Fixed results that do not lean on the calculation in the loop. For the first id,
    // 0x0011223344556677 ^ 0x8899aabbccddeeff is 0x8888888888888888. The id at index 3 has two
    // equal halves, which cancel to 0, so 0 is a valid seed.
    EXPECT_EQ(seed_of(0), 0x8888888888888888U);
    EXPECT_EQ(seed_of(2), 0xffffffffffffffffU);
    EXPECT_EQ(seed_of(3), 0U);
    EXPECT_EQ(seed_of(4), 0U);
}

TEST(UpgradeV4ToV5, BringsDevicesChannelsCoreAndPatchToVersionFive)
{
    // Kept beside the document, because the checks below read the old clip field by field after
    // the upgrade.
    const ClipV4 before = clip_with_every_kind();
    const StoredDocumentV4 document = document_with(before);
    const StoredDocumentV5 after = upgrade_v4_to_v5(document);
    expect_same_frame(document, after);
    ASSERT_EQ(clip_ids(after.clips), clip_ids(document.clips));
    const ClipV5& clip = after.clips.at(clip_id);

    expect_same_looks_and_instances(before, clip);
    expect_same_kind_and_value(before.core, clip.core);

    EXPECT_EQ(clip.patch.order, before.patch.order);
    ASSERT_EQ(clip.patch.modulators.size(), before.patch.modulators.size());
    for (const auto& [id, modulator] : before.patch.modulators)
    {
        const ModulatorV5& converted = clip.patch.modulators.at(id);
        EXPECT_EQ(converted.name, modulator.name);
        // Version 5's random modulator also holds a seed, so it cannot be compared whole with the
        // old one. Only the flag is checked here; the seed has its own test.
        if (std::holds_alternative<RandomModulatorV1>(modulator.content))
            EXPECT_EQ(std::get<RandomModulatorV5>(converted.content).bipolar,
                      std::get<RandomModulatorV1>(modulator.content).bipolar);
        else
            expect_same_kind_and_value(modulator.content, converted.content);
    }

    EXPECT_EQ(clip.mixer.outputs, before.mixer.outputs);
    // Indexed by channel position, so it needs one entry for each channel of clip_with_every_kind,
    // in the same order.
    const std::vector<InputTypeV5> input_types = {InputTypeV5::audio_stereo, InputTypeV5::audio_mono,
                                                  InputTypeV5::modulator_bool, InputTypeV5::modulator_number};
    ASSERT_EQ(clip.mixer.channels.size(), before.mixer.channels.size());
    for (std::size_t c = 0; c < before.mixer.channels.size(); ++c)
    {
        SCOPED_TRACE("channel " + decimal(c));
        const ChannelV2& old_channel = before.mixer.channels[c];
        const ChannelV5& channel = clip.mixer.channels[c];
        EXPECT_EQ(channel.id, old_channel.id);
        EXPECT_EQ(channel.name, old_channel.name);
        EXPECT_EQ(channel.input_type, input_types[c]);
        // Stops before the loop would index past the end of a shorter list of steps.
        ASSERT_EQ(channel.steps.size(), old_channel.steps.size());
        for (std::size_t s = 0; s < old_channel.steps.size(); ++s)
        {
            SCOPED_TRACE("step " + decimal(s));
            const StepV2& old_step = old_channel.steps[s];
            const StepV5& converted = channel.steps[s];
            EXPECT_EQ(converted.id, old_step.id);
            EXPECT_EQ(converted.name, old_step.name);
            EXPECT_EQ(converted.bypassed, old_step.bypassed);
            EXPECT_EQ(converted.label, old_step.label);
            // Three outcomes are expected. A send keeps its target channel, a filter gains the
            // low-pass mode beside its old values, so {800, 0.5} becomes {low_pass, 800, 0.5}, and
            // other devices keep kind and values. Reading the step as a device is valid only once
            // the send has been ruled out.
            if (const auto* send = std::get_if<ChannelId>(&old_step.kind))
                EXPECT_TRUE(converted.kind == StepKindV5(*send));
            else if (const auto* filter = std::get_if<FilterDeviceV1>(&std::get<DeviceV1>(old_step.kind)))
                EXPECT_TRUE(converted.kind ==
                            StepKindV5(DeviceV5(
                                FilterDevice{FilterModeV5::low_pass, filter->cutoff_hz, filter->resonance})));
            else
            {
                ASSERT_TRUE(std::holds_alternative<DeviceV5>(converted.kind));
                expect_same_kind_and_value(std::get<DeviceV1>(old_step.kind),
                                           std::get<DeviceV5>(converted.kind));
            }
        }
    }
}

TEST(UpgradeV4ToV5, CollectsTheListsIntoMapsWhereALaterPairWins)
{
    ClipV4 clip = clip_with_every_kind();
    // The depth marks which stored pair a surviving entry came from.
    const auto sources = [](float depth) {
        return std::vector<ModulationSourceV1>{{lfo_modulator, NumberMappingV1{depth}}};
    };
    const DeviceParamPathV2 ratio{main_channel, device_step(1), 1};
    const DeviceParamPathV2 attack{main_channel, device_step(1), 2};
    // Ratio is stored twice with attack in between, so the depth expected for ratio is 3 and not
    // 1, while attack keeps 2. The bases follow the same pattern with different modulators.
    clip.connections.inputs = {{ratio, sources(1.0f)}, {attack, sources(2.0f)}, {ratio, sources(3.0f)}};
    clip.connections.bases = {{ratio, lfo_modulator}, {attack, bool_modulator}, {ratio, number_modulator}};
    const ChannelSourceV1 core_output = OutputId::checked("main");
    const ChannelSourceV1 instance_output = InstanceOutputV1{instance, OutputId::checked("out")};
    const ChannelSourceV1 side_output = OutputId::checked("side");
    const ChannelId third_channel = upgrade_id<ChannelId>(0x31, 3);
    // The other channel is fed twice (the later pair counts); the third channel is then fed by the source
    // that the main channel names too, and as the later channel in identifier order it keeps it.
    clip.connections.outputs = {{other_channel, side_output},
                                {main_channel, core_output},
                                {other_channel, instance_output},
                                {third_channel, core_output}};

    const StoredDocumentV5 after = upgrade_v4_to_v5(document_with(std::move(clip)));
    const ConnectionsV5& connections = after.clips.at(clip_id).connections;

    const InputPathV5 ratio_path = device_param(main_channel, device_step(1), "ratio");
    const InputPathV5 attack_path = device_param(main_channel, device_step(1), "attack");
    EXPECT_TRUE(connections.inputs ==
                (ConnectionInputsV5{{ratio_path, sources(3.0f)}, {attack_path, sources(2.0f)}}));
    EXPECT_TRUE(connections.bases ==
                (ConnectionBasesV5{{ratio_path, number_modulator}, {attack_path, bool_modulator}}));
    // Four stored pairs leave two entries. The other channel's first source, "side", is dropped
    // for the instance output, and the core output, named by the main and the third channel, ends
    // up with the third. The map is keyed by source, so one source cannot feed two channels.
    EXPECT_TRUE(connections.outputs ==
                (ChannelSourceMapV1{{instance_output, other_channel}, {core_output, third_channel}}));
}

// With no clip to convert, the rest of the document still has to carry over.
TEST(UpgradeV4ToV5, DocumentsWithoutClipsPass)
{
    const StoredDocumentV4 before = upgrade_frame<StoredDocumentV4>();
    const StoredDocumentV5 after = upgrade_v4_to_v5(before);
    expect_same_frame(before, after);
    EXPECT_TRUE(after.clips.empty());
}

} // namespace document_storage_upgrade_upgrade_v4_to_v5_test
