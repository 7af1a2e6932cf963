/*
 * Checks the steps from version 2 to version 3 and from version 3 to version 4. A builder makes a
 * document with one clip for each core kind the tests use, and the tests walk through the old
 * clips and compare each with the upgraded clip of the same id. The first step changes audio
 * cores, the second adds bases to the connections, and the rest is expected to be carried over.
 * The second step gets its input from the first, so its test also depends on that one working.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v2_to_v6.h"

#include "corvane/tests/document/storage/upgrade/upgrade_steps_fixture.h"

namespace document_storage_upgrade_upgrade_v2_to_v4_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using namespace corvane::document::storage::upgrade;
using namespace corvane_test;

const AssetId asset = upgrade_id<AssetId>(0xa1, 1);
const InstanceId instance = upgrade_id<InstanceId>(0xb1, 1);
const ChannelId channel = upgrade_id<ChannelId>(0x31, 1);
const ModulatorId modulator = upgrade_id<ModulatorId>(0x21, 1);
// Together with the asset id above, this makes up the audio core before the upgrade, and the first
// test builds the version 3 core from the same two values.
const ClipRange<std::uint64_t> range{10, 20, 30, 40};

// A clip with something in every member, around the given core.
ClipV2 clip_v2(AnyClipCoreV1 core, std::uint8_t number)
{
    ClipV2 clip;
    clip.name = "Clip " + std::to_string(number);
    clip.color = number;
    // Clips 2 and 4 are public and 1, 3 and 5 are not, so both values occur. Name and color come
    // from the number too, which makes a mix-up between clips visible.
    clip.is_public = number % 2 == 0;
    clip.core = std::move(core);
    clip.core_input_values.emplace(CoreInputId::checked("gain"), InputValueV1(0.5f));
    clip.instances.emplace(instance, InstanceV1{upgrade_id<ClipId>(0xc9, 9), {}});
    clip.patch.modulators.emplace(modulator, ModulatorV1{"Wobble", RandomModulatorV1{true}});
    clip.patch.order = {modulator};
    clip.mixer.channels.push_back(
        ChannelV2{channel,
                  "Main",
                  InputTypeV1::audio_mono,
                  {StepV2{upgrade_id<StepId>(0x51, 1), "Loud", DeviceV1(GainDevice{3.0f}), true, "x"}}});
    clip.mixer.outputs = {channel};
    clip.connections.inputs.emplace_back(
        DeviceParamPathV2{channel, upgrade_id<StepId>(0x51, 1), 0},
        std::vector<ModulationSourceV1>{{modulator, NumberMappingV1{0.25f}}});
    clip.connections.inputs.emplace_back(CoreInputId::checked("gain"), std::vector<ModulationSourceV1>{});
    clip.connections.outputs.emplace_back(channel, ChannelSourceV1(OutputId::checked("main")));
    return clip;
}

// The position in this list decides the clip's number: audio is 1, stack 2, sequence 3, choice 4
// and loop 5.
std::vector<AnyClipCoreV1> every_core_kind()
{
    return {AudioCoreV1{asset, range}, StackCoreV12{{instance}}, SequenceCoreV12{{instance}},
            ChoiceCoreV1{{instance}}, LoopCoreV1{instance}};
}

StoredDocumentV2 document_of_every_core_kind()
{
    StoredDocumentV2 document = upgrade_frame<StoredDocumentV2>();
    std::uint8_t number = 0;
    // The returned vector lives until the loop ends, and the reference to its elements is not
    // constant, so the cores can be moved out of it one after another.
    for (AnyClipCoreV1& core : every_core_kind())
    {
        ++number;
        // Inserted in descending identifier order, so that the map's order is not the order of insertion.
        document.clips.emplace(upgrade_id<ClipId>(0xc1, 10 - number), clip_v2(std::move(core), number));
    }
    return document;
}

TEST(UpgradeV2ToV3, AudioCoresAreLoadedIntoMemoryAndEverythingElseIsCarriedOver)
{
    const StoredDocumentV2 before = document_of_every_core_kind();
    const StoredDocumentV3 after = upgrade_v2_to_v3(before);

    expect_same_frame(before, after);
    // Comparing the ids first rules out lost and added clips, and it ends the test before a lookup
    // by id could miss.
    ASSERT_EQ(clip_ids(after.clips), clip_ids(before.clips));
    for (const auto& [id, old_clip] : before.clips)
    {
        SCOPED_TRACE(id.to_string());
        const ClipV3& clip = after.clips.at(id);
        expect_same_looks_and_instances(old_clip, clip);
        EXPECT_TRUE(clip.patch == old_clip.patch);
        EXPECT_TRUE(clip.mixer == old_clip.mixer);
        EXPECT_TRUE(clip.connections == old_clip.connections);
        // Audio is the one kind here that gains something, a load mode, so its expected core is
        // built by hand. The others sit in a different variant type after the step, and the helper
        // compares them across the two types.
        if (std::holds_alternative<AudioCoreV1>(old_clip.core))
            EXPECT_TRUE(clip.core == AnyClipCoreV3(AudioCoreV12{asset, range, LoadModeV3(InMemoryLoadV3{})}));
        else
            expect_same_kind_and_value(old_clip.core, clip.core);
    }
}

TEST(UpgradeV3ToV4, ConnectionsGainEmptyBasesAndEverythingElseIsCarriedOver)
{
    const StoredDocumentV3 before = upgrade_v2_to_v3(document_of_every_core_kind());
    const StoredDocumentV4 after = upgrade_v3_to_v4(before);

    expect_same_frame(before, after);
    ASSERT_EQ(clip_ids(after.clips), clip_ids(before.clips));
    for (const auto& [id, old_clip] : before.clips)
    {
        SCOPED_TRACE(id.to_string());
        const ClipV4& clip = after.clips.at(id);
        expect_same_looks_and_instances(old_clip, clip);
        // Compared directly, unlike in the test above, because the core type does not change
        // between versions 3 and 4.
        EXPECT_TRUE(clip.core == old_clip.core);
        EXPECT_TRUE(clip.patch == old_clip.patch);
        EXPECT_TRUE(clip.mixer == old_clip.mixer);
        EXPECT_TRUE(clip.connections.inputs == old_clip.connections.inputs);
        EXPECT_TRUE(clip.connections.outputs == old_clip.connections.outputs);
        // Version 3 has no bases to take over, so the new member must be there and empty for all
        // clips, including those whose inputs are filled.
        EXPECT_TRUE(clip.connections.bases.empty());
    }
}

// Both results are compared with the version 2 document, so the parts around the clips have to
// stay the same through two steps in a row, even when there is no clip to upgrade.
TEST(UpgradeV2ToV4, DocumentsWithoutClipsPassBothSteps)
{
    const StoredDocumentV2 before = upgrade_frame<StoredDocumentV2>();
    const StoredDocumentV3 v3 = upgrade_v2_to_v3(before);
    expect_same_frame(before, v3);
    EXPECT_TRUE(v3.clips.empty());
    const StoredDocumentV4 v4 = upgrade_v3_to_v4(v3);
    expect_same_frame(before, v4);
    EXPECT_TRUE(v4.clips.empty());
}

} // namespace document_storage_upgrade_upgrade_v2_to_v4_test
