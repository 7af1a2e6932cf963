/*
 * Checks the step that turns a version 10 document record into a version 11 one. One builder makes
 * a small filled document, and the tests upgrade it and compare the result with version 11 records
 * written out by hand. The step also takes a source of ids: a pinned source makes the drawn
 * document id predictable, while a fresh one shows that two upgrades get different ids. The
 * constants for the clip, its options, its input and its modulator are shared by the builder and
 * the expected values, so a change to one of them moves both sides together.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace document_storage_upgrade_upgrade_v10_to_v11_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using corvane::document::storage::upgrade::FreshIds;
using corvane::document::storage::upgrade::upgrade_v10_to_v11;
using corvane_test::id_of;
using corvane_test::PinnedIds;
using corvane_test::uuid_of;

const ClipId clip_id = id_of<ClipId>(1);
const InstanceId option_a = id_of<InstanceId>(0x0a01);
const InstanceId option_b = id_of<InstanceId>(0x0b01);
const ClipInputId input = id_of<ClipInputId>(3);
const ModulatorId modulator = id_of<ModulatorId>(4);

CoreInputId core_input(const std::string& text)
{
    return CoreInputId::checked(text);
}

// Index 2 names the third alternative outright, so no conversion rule picks the type. If the
// alternatives of the value variant were reordered, this would build another kind of value or stop
// compiling.
InputValueV8 decimal(float value)
{
    return InputValueV8(std::in_place_index<2>, value);
}

// Channel 5 is both the listed channel and the mixer's output, and its step has id 6. The clip's
// output connection and the device path in the last test repeat these two numbers, so they have to
// change together.
MixerV9 one_channel_mixer()
{
    MixerV9 mixer;
    mixer.channels.push_back(ChannelV9{
        id_of<ChannelId>(5),
        "Main",
        ChannelTypeV8(ChannelLayoutV8::stereo),
        {StepV9{id_of<StepId>(6), std::nullopt, StepKindV9(DeviceV9(GainDevice{-3})), false, std::nullopt}}});
    mixer.outputs = {id_of<ChannelId>(5)};
    return mixer;
}

// Builds the clip first and then moves it into the document, so the clip must be complete before
// that line. The connections get an output but no inputs or bases, because those two change type
// in version 11 and have a test of their own that adds them.
StoredDocumentV10 version_10_document()
{
    ClipV10 clip;
    clip.name = "Kick";
    clip.color = 4;
    clip.is_public = true;
    clip.core = ChoiceCoreV12{{option_a}, ChoiceModeV8(RandomChoiceV8{5})};
    clip.core_input_values.emplace(core_input("gain"), decimal(0.5F));
    // One instance holds an input value and the other holds none, so the upgrade is seen to carry
    // over a filled map as well as an empty one.
    clip.instances.emplace(option_a, InstanceV8{id_of<ClipId>(2), {{input, InputValueV8(true)}}});
    clip.instances.emplace(option_b, InstanceV8{id_of<ClipId>(3), {}});
    clip.inputs.push_back(InputV8{input, "Amount", InputKindV8(BoolInputV8{true})});
    clip.modulators.push_back(ModulatorV8{modulator, "Wobble", ModulatorContentV8(LfoModulatorV1{2, true})});
    clip.mixer = one_channel_mixer();
    clip.connections.outputs.emplace(ChannelSourceV1(OutputId::checked("main")), id_of<ChannelId>(5));
    StoredDocumentV10 document;
    document.meta = {"Song", {"Ann", "Bo"}, 48000};
    document.clips.emplace(clip_id, std::move(clip));
    document.clip_tree.entries.push_back(ClipTreeEntryV7(clip_id));
    AssetEntryV9 asset;
    asset.path = "assets/a.wav";
    document.assets.emplace(id_of<AssetId>(1), asset);
    return document;
}

// The pinned source is given a single id, and the count drawn must be exactly 1. The channel, the
// step, the instances and the modulator therefore keep the ids they had, and the document alone
// gets a new one.
TEST(UpgradeV10ToV11, DrawsTheDocumentIdAndStartsTheNewMembersEmpty)
{
    // The document is kept as a constant and passed without a move, because the comparisons below
    // read the old clip from it after the upgrade.
    const StoredDocumentV10 document = version_10_document();
    PinnedIds ids({uuid_of(0x0d01)});

    const StoredDocumentV11 result = upgrade_v10_to_v11(document, ids);

    EXPECT_EQ(ids.drawn(), 1U);
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_TRUE(result.meta == (DocumentMetaV11{uuid_of(0x0d01), "Song", {"Ann", "Bo"}, "", 48000}));
    const ClipV10& before = document.clips.at(clip_id);
    const ClipV11& after = result.clips.at(clip_id);
    // Version 11 instances have a third member that version 10 lacks. It is expected to be an
    // empty map for both instances, whether or not the instance held input values.
    std::map<InstanceId, InstanceV11> instances;
    instances.emplace(option_a, InstanceV11{id_of<ClipId>(2), {{input, InputValueV8(true)}}, {}});
    instances.emplace(option_b, InstanceV11{id_of<ClipId>(3), {}, {}});
    EXPECT_TRUE(after.instances == instances);
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.color, before.color);
    EXPECT_EQ(after.is_public, before.is_public);
    EXPECT_TRUE(after.core == before.core);
    EXPECT_TRUE(after.core_input_values == before.core_input_values);
    EXPECT_TRUE(after.inputs == before.inputs);
    EXPECT_TRUE(after.modulators == before.modulators);
    EXPECT_TRUE(after.mixer == before.mixer);
    // Outputs have the same type in both versions and can be compared directly. Inputs and bases
    // cannot, since their paths and sources are wrapped in new types.
    EXPECT_TRUE(after.connections.outputs == before.connections.outputs);
    EXPECT_TRUE(result.clip_tree == document.clip_tree);
    EXPECT_TRUE(result.assets == document.assets);
}

// The same content is upgraded twice from one id source, so a difference in the document ids can
// come from the drawing alone. Version 4 is the UUID version made from random bits.
TEST(UpgradeV10ToV11, TwoOpeningsGiveTwoFreshDocumentIds)
{
    FreshIds ids;
    const StoredDocumentV11 first = upgrade_v10_to_v11(version_10_document(), ids);
    const StoredDocumentV11 second = upgrade_v10_to_v11(version_10_document(), ids);
    EXPECT_NE(first.meta.id, second.meta.id);
    EXPECT_EQ(first.meta.id.version(), 4);
}

// Covers four kinds of path and two kinds of source. The values inside are the same before and
// after; what changes is the variant type around them, so the expected lists wrap equal records in
// the version 11 types.
TEST(UpgradeV10ToV11, GivesPathsAndSourcesTheirVersionElevenKinds)
{
    const InputPathV5 gain(core_input("gain"));
    const InputPathV5 amount(InstanceInputPathV11{option_a, input});
    const InputPathV5 cutoff(
        DeviceParamPathV5{id_of<ChannelId>(5), id_of<StepId>(6), DeviceParamId::checked("db")});
    const InputPathV5 rate(ModulatorParamPathV11{modulator, ModulatorParamId::checked("frequency")});
    const ModulationSourceV8 by_input{ModulationSourceKindV8(input),
                                      ModulationMappingV1(NumberMappingV1{0.25F})};
    const ModulationSourceV8 by_modulator{ModulationSourceKindV8(modulator),
                                          ModulationMappingV1(BoolMappingV1{})};
    StoredDocumentV10 document = version_10_document();
    // This reference reaches into the document, so it must not be used once the document has been
    // moved into the upgrade.
    ConnectionsV8& connections = document.clips.at(clip_id).connections;
    // The paths are entered as rate, cutoff, amount, gain, the reverse of the order expected
    // below, so the order that is checked comes from the map's keys and not from insertion.
    connections.inputs.emplace(rate, std::vector{by_input});
    // Two sources on one path show that their order survives: modulator first, then input. The
    // next path has no sources at all and must still come out as an entry with an empty list, not
    // be dropped.
    connections.inputs.emplace(cutoff, std::vector{by_modulator, by_input});
    connections.inputs.emplace(amount, std::vector<ModulationSourceV8>{});
    connections.inputs.emplace(gain, std::vector{by_modulator});
    connections.bases.emplace(gain, ModulationSourceKindV8(input));
    connections.bases.emplace(rate, ModulationSourceKindV8(modulator));
    PinnedIds ids({uuid_of(0x0d01)});

    const StoredDocumentV11 result = upgrade_v10_to_v11(std::move(document), ids);

    const ModulationSourceV11 by_input_v11{ModulationSourceKindV11(input),
                                           ModulationMappingV1(NumberMappingV1{0.25F})};
    const ModulationSourceV11 by_modulator_v11{ModulationSourceKindV11(modulator),
                                               ModulationMappingV1(BoolMappingV1{})};
    const std::vector<std::pair<InputPathV11, std::vector<ModulationSourceV11>>> inputs = {
        {InputPathV11(core_input("gain")), {by_modulator_v11}},
        {InputPathV11(InstanceInputPathV11{option_a, input}), {}},
        {InputPathV11(DeviceParamPathV5{id_of<ChannelId>(5), id_of<StepId>(6), DeviceParamId::checked("db")}),
         {by_modulator_v11, by_input_v11}},
        {InputPathV11(ModulatorParamPathV11{modulator, ModulatorParamId::checked("frequency")}),
         {by_input_v11}},
    };
    const std::vector<std::pair<InputPathV11, ModulationSourceKindV11>> bases = {
        {InputPathV11(core_input("gain")), ModulationSourceKindV11(input)},
        {InputPathV11(ModulatorParamPathV11{modulator, ModulatorParamId::checked("frequency")}),
         ModulationSourceKindV11(modulator)},
    };
    const ConnectionsV11& upgraded = result.clips.at(clip_id).connections;
    // Listed in the order the maps keep.
    EXPECT_TRUE(std::equal(upgraded.inputs.begin(), upgraded.inputs.end(), inputs.begin(), inputs.end(),
                           [](const auto& a, const auto& b)
                           { return a.first == b.first && a.second == b.second; }));
    // Both ends of both ranges are passed, so a difference in length fails the comparison as well.
    // With 2 expected bases, a result holding 1 or 3 would not be equal.
    EXPECT_TRUE(std::equal(upgraded.bases.begin(), upgraded.bases.end(), bases.begin(), bases.end(),
                           [](const auto& a, const auto& b)
                           { return a.first == b.first && a.second == b.second; }));
}

} // namespace document_storage_upgrade_upgrade_v10_to_v11_test
