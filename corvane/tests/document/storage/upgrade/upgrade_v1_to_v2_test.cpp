/*
 * Checks the step from version 1 to version 2, which gives the steps in a mixer ids of their own.
 * Version 1 paths to a device parameter name a channel and a position in it; version 2 paths name
 * the channel and the step's id, so the upgrade has to draw the ids first and then look up the
 * positions. A position that leads to no step gets an id of its own. Pinned ids show which id went
 * where and in what order, and fresh ids show that separate upgrades do not share any.
 */
#include "corvane/src/document/storage/upgrade/chain_steps.h"

#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

namespace document_storage_upgrade_upgrade_v1_to_v2_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::id_of;
using corvane_test::PinnedIds;
using corvane_test::uuid_of;
using upgrade::FreshIds;

// Gives consecutive ids, so the order of drawing can be read from the result: pinned(1, 6) holds
// the ids 1 to 6, in that order.
std::vector<base::Uuid> pinned(int first, int count)
{
    std::vector<base::Uuid> ids;
    for (int n = first; n < first + count; ++n)
        ids.push_back(uuid_of(n));
    return ids;
}

StepV1 device_step(const char* name)
{
    return StepV1{name, StepKindV1(DeviceV1{}), false, std::nullopt};
}

// Channels 101 (two steps), 102 (one step) and 101 again (one step, standing in for the first listing);
// paths to existing (channel, position) pairs, to a position past a channel's end, to a channel not on the
// mixer, and of the kinds that keep their shape.
ClipV1 clip_with_paths()
{
    ClipV1 clip;
    clip.name = "Clip";
    clip.color = 4;
    clip.is_public = true;
    const ChannelId first = id_of<ChannelId>(101);
    const ChannelId second = id_of<ChannelId>(102);
    clip.mixer.channels = {
        ChannelV1{first, "First", InputTypeV1::audio_stereo, {device_step("a0"), device_step("a1")}},
        ChannelV1{
            second, std::nullopt, InputTypeV1::audio_mono, {StepV1{"send", StepKindV1(first), true, "l"}}},
        ChannelV1{first, "Again", InputTypeV1::audio_stereo, {device_step("c0")}},
    };
    clip.mixer.outputs = {first};
    // Positions count from zero, so device(101, 1, 3) means the second step of channel 101 and its
    // parameter 3.
    auto device = [](int channel, std::uint64_t position, std::uint64_t param) {
        return InputPathV1(DeviceParamPathV1{id_of<ChannelId>(channel), position, param});
    };
    const std::vector<ModulationSourceV1> sources = {
        {id_of<ModulatorId>(301), ModulationMappingV1(NumberMappingV1{0.5f})}};
    // The order of this list matters to the tests. They reach entries by index and count on device
    // paths at 0 to 4, the core input at 5 and the modulator parameter at 6.
    clip.connections.inputs = {
        {device(101, 1, 3), sources},
        {device(102, 0, 0), {}},
        {device(101, 0, 1), {}},
        {device(101, 2, 0), {}},
        {device(103, 0, 0), {}},
        {InputPathV1(CoreInputId::checked("gain")), sources},
        {InputPathV1(ModulatorParamPathV1{id_of<ModulatorId>(301), 2}), {}},
    };
    return clip;
}

// Gathers the ids of all channels into one set. It serves to tell whether an id belongs to the
// mixer at all, so the order and the channel of a step are lost.
std::set<StepId> step_ids(const MixerV2& mixer)
{
    std::set<StepId> ids;
    for (const ChannelV2& channel : mixer.channels)
        for (const StepV2& step : channel.steps)
            ids.insert(step.id);
    return ids;
}

// The entry has to be one that holds a device path, which for the clip above means 0 to 4; the
// variant access throws for another kind. The reference points into the clip, so the clip must
// outlive it.
const DeviceParamPathV2& device_path(const ClipV2& clip, std::size_t entry)
{
    return std::get<DeviceParamPathV2>(clip.connections.inputs.at(entry).first);
}

// Puts the clip under id 1 and has one tree node, 201, refer to it. The node stands both in the
// map of nodes and in the top level list.
DocumentV1 document_with(ClipV1 clip)
{
    DocumentV1 document;
    document.name = "Song";
    document.authors = {"Ann", "Bo"};
    document.sample_rate = 48000;
    document.clips.emplace(id_of<ClipId>(1), std::move(clip));
    document.clip_tree.nodes.emplace(uuid_of(201), TreeNodeV1{TreeNodeKindV1(id_of<ClipId>(1))});
    document.clip_tree.top_level = {uuid_of(201)};
    document.assets.entries.emplace(wobrix::core::AssetId{uuid_of(401)}, AssetEntryV1{});
    return document;
}

// Six ids are needed: four for the steps of the three channel listings, then two for paths that
// lead to no step. The pinned source holds exactly that many, and the count checks that all were
// used.
TEST(UpgradeV1ToV2, StepsGetIdsInMixerOrderAndPathsNameThem)
{
    const ClipV1 before = clip_with_paths();
    PinnedIds ids(pinned(1, 6));
    const StoredDocumentV2 after = upgrade::upgrade_v1_to_v2(document_with(before), ids);
    EXPECT_EQ(ids.drawn(), 6u);

    const ClipV2& clip = after.clips.at(id_of<ClipId>(1));
    ASSERT_EQ(clip.mixer.channels.size(), 3u);
    std::vector<StepId> drawn;
    for (std::size_t c = 0; c < 3; ++c)
    {
        const ChannelV1& old_channel = before.mixer.channels[c];
        const ChannelV2& channel = clip.mixer.channels[c];
        EXPECT_EQ(channel.id, old_channel.id);
        EXPECT_EQ(channel.name, old_channel.name);
        EXPECT_EQ(channel.input_type, old_channel.input_type);
        ASSERT_EQ(channel.steps.size(), old_channel.steps.size());
        for (std::size_t s = 0; s < channel.steps.size(); ++s)
        {
            const StepV1& old_step = old_channel.steps[s];
            // The new step's own id is put into the expected value, so this line compares the
            // other members and leaves the ids to the list checked after the loops.
            EXPECT_EQ(channel.steps[s], (StepV2{channel.steps[s].id, old_step.name, old_step.kind,
                                                old_step.bypassed, old_step.label}));
            drawn.push_back(channel.steps[s].id);
        }
    }
    // The ids follow the mixer as it is listed: 1 and 2 for the first channel, 3 for the second,
    // and 4 for the repeated channel, which gets a new id although its channel id was seen before.
    EXPECT_EQ(drawn,
              (std::vector<StepId>{id_of<StepId>(1), id_of<StepId>(2), id_of<StepId>(3), id_of<StepId>(4)}));
    EXPECT_TRUE(clip.mixer.outputs == before.mixer.outputs);

    struct Expected
    {
        int channel;
        int step;
        std::uint64_t param;
        bool names_a_step;
    };
    // Rows match entries 0 to 4 of the clip's inputs. A later listing replaces positions one by
    // one and not the channel as a whole: position 0 of channel 101 leads to step 4, while
    // position 1 still leads to step 2.
    const Expected expected[] = {
        // Position 1 of channel 101: only its first listing has one.
        {101, 2, 3, true},
        {102, 3, 0, true},
        // Position 0 of channel 101 is the later listing's step.
        {101, 4, 1, true},
        // Past the end of channel 101, and a channel the mixer lacks: fresh ids, after the mixer's.
        {101, 5, 0, false},
        {103, 6, 0, false},
    };
    const std::set<StepId> steps = step_ids(clip.mixer);
    // Guards the indexing below, and also shows that paths leading to no step are kept and not
    // dropped.
    ASSERT_EQ(clip.connections.inputs.size(), before.connections.inputs.size());
    for (std::size_t entry = 0; entry < std::size(expected); ++entry)
    {
        SCOPED_TRACE(entry);
        const Expected& e = expected[entry];
        EXPECT_EQ(device_path(clip, entry),
                  (DeviceParamPathV2{id_of<ChannelId>(e.channel), id_of<StepId>(e.step), e.param}));
        // The id alone does not tell whether a path leads anywhere, so it is looked up in the
        // mixer. Steps 5 and 6 are in the paths but must not be in the mixer.
        EXPECT_EQ(steps.contains(device_path(clip, entry).step), e.names_a_step);
        EXPECT_TRUE(clip.connections.inputs[entry].second == before.connections.inputs[entry].second);
    }
    EXPECT_EQ(clip.connections.inputs[5].first, InputPathV2(CoreInputId::checked("gain")));
    EXPECT_TRUE(clip.connections.inputs[5].second == before.connections.inputs[5].second);
    EXPECT_EQ(clip.connections.inputs[6].first,
              InputPathV2(ModulatorParamPathV1{id_of<ModulatorId>(301), 2}));
    EXPECT_EQ(clip.connections.inputs.size(), 7u);
}

// Uses fresh ids, because nothing compared here depends on which ids are drawn. The core, its
// values and the outputs are filled in first, as the shared clip leaves them at their defaults.
TEST(UpgradeV1ToV2, EverythingElseMovesOver)
{
    ClipV1 before = clip_with_paths();
    before.core = AnyClipCoreV1(SequenceCoreV12{{id_of<InstanceId>(701)}});
    before.core_input_values.emplace(CoreInputId::checked("gain"), InputValueV1(0.25f));
    before.connections.outputs = {{id_of<ChannelId>(101), ChannelSourceV1(OutputId::checked("main"))}};
    const DocumentV1 document = document_with(before);
    FreshIds ids;
    const StoredDocumentV2 after = upgrade::upgrade_v1_to_v2(document, ids);

    EXPECT_EQ(after.meta, (DocumentMetaV2{"Song", {"Ann", "Bo"}, 48000}));
    EXPECT_TRUE(after.clip_tree.nodes == document.clip_tree.nodes);
    // The list changes its name from top_level to roots but keeps its content. Likewise, the
    // assets of version 2 are compared with the entries inside the version 1 assets, one level
    // further down.
    EXPECT_EQ(after.clip_tree.roots, document.clip_tree.top_level);
    EXPECT_TRUE(after.assets == document.assets.entries);
    ASSERT_EQ(after.clips.size(), 1u);
    const ClipV2& clip = after.clips.begin()->second;
    EXPECT_EQ(after.clips.begin()->first, id_of<ClipId>(1));
    EXPECT_EQ(clip.name, before.name);
    EXPECT_EQ(clip.color, before.color);
    EXPECT_EQ(clip.is_public, before.is_public);
    EXPECT_TRUE(clip.core == before.core);
    EXPECT_TRUE(clip.core_input_values == before.core_input_values);
    EXPECT_TRUE(clip.instances == before.instances);
    EXPECT_TRUE(clip.patch == before.patch);
    EXPECT_TRUE(clip.connections.outputs == before.connections.outputs);
}

// Upgrading one stored document twice must not give two copies whose steps share ids, so no id in
// the second mixer may occur in the first.
TEST(UpgradeV1ToV2, TwoOpeningsDrawDifferentIds)
{
    const DocumentV1 document = document_with(clip_with_paths());
    FreshIds ids;
    const StoredDocumentV2 first = upgrade::upgrade_v1_to_v2(document, ids);
    const StoredDocumentV2 second = upgrade::upgrade_v1_to_v2(document, ids);
    const ClipV2& a = first.clips.begin()->second;
    const ClipV2& b = second.clips.begin()->second;
    const std::set<StepId> steps_a = step_ids(a.mixer);
    for (const StepId& id : step_ids(b.mixer))
        EXPECT_FALSE(steps_a.contains(id));
    // Entry 3 points past the end of channel 101, so its id is drawn for the path and not for a
    // step. It has to differ between the two upgrades as well.
    EXPECT_NE(device_path(a, 3).step, device_path(b, 3).step);
    // Within each opening a path still names its step.
    EXPECT_EQ(device_path(a, 0).step, a.mixer.channels[0].steps[1].id);
    EXPECT_EQ(device_path(b, 0).step, b.mixer.channels[0].steps[1].id);
}

// Clip 2 is put in before clip 1, yet clip 1 is expected to get the first id. The drawing follows
// the clip ids and not the order of insertion, which keeps results with pinned ids predictable.
TEST(UpgradeV1ToV2, ClipsDrawTheirIdsInIdOrder)
{
    DocumentV1 document;
    ClipV1 clip;
    clip.mixer.channels = {
        ChannelV1{id_of<ChannelId>(101), std::nullopt, InputTypeV1::audio_mono, {device_step("s")}}};
    document.clips.emplace(id_of<ClipId>(2), clip);
    document.clips.emplace(id_of<ClipId>(1), clip);
    PinnedIds ids(pinned(1, 2));
    const StoredDocumentV2 after = upgrade::upgrade_v1_to_v2(std::move(document), ids);
    EXPECT_EQ(after.clips.at(id_of<ClipId>(1)).mixer.channels[0].steps[0].id, id_of<StepId>(1));
    EXPECT_EQ(after.clips.at(id_of<ClipId>(2)).mixer.channels[0].steps[0].id, id_of<StepId>(2));
}

} // namespace document_storage_upgrade_upgrade_v1_to_v2_test
