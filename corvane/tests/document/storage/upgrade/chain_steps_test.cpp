/*
 * Checks single steps of the upgrade chain, each turning a stored document of one version into the
 * next: 1 to 2, 6 to 7, 12 to 13 and 13 to 14. Each test builds an old document by hand, runs one
 * step and compares both the part that changes shape and the parts that only move over. The first
 * step draws new step ids from a source the caller passes in, so tests that need exact ids use
 * PinnedIds with a known list, and the others use FreshIds.
 */
#include "corvane/src/document/storage/upgrade/chain_steps.h"

#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

namespace
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::id_of;
using corvane_test::PinnedIds;
using corvane_test::uuid_of;
using upgrade::FreshIds;

// Consecutive ids from first on: pinned(1, 6) gives 1 to 6, in the order they will be drawn.
std::vector<base::Uuid> pinned(int first, int count)
{
    std::vector<base::Uuid> ids;
    for (int n = first; n < first + count; ++n)
        ids.push_back(uuid_of(n));
    return ids;
}

// Version-1 steps have no id, so the name is what tells them apart in the fixture.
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
    // Four steps in all: a0 and a1, the send, and c0. The repeated channel is shorter than its
    // first listing, so position 0 exists in both listings but position 1 only in the first.
    clip.mixer.channels = {
        ChannelV1{first, "First", InputTypeV1::audio_stereo, {device_step("a0"), device_step("a1")}},
        ChannelV1{
            second, std::nullopt, InputTypeV1::audio_mono, {StepV1{"send", StepKindV1(first), true, "l"}}},
        ChannelV1{first, "Again", InputTypeV1::audio_stereo, {device_step("c0")}},
    };
    clip.mixer.outputs = {first};
    auto device = [](int channel, std::uint64_t position, std::uint64_t param) {
        return InputPathV1(DeviceParamPathV1{id_of<ChannelId>(channel), position, param});
    };
    const std::vector<ModulationSourceV1> sources = {
        {id_of<ModulatorId>(301), ModulationMappingV1(NumberMappingV1{0.5f})}};
    // Tests refer to these entries by index: 0 to 2 reach a step, 3 and 4 reach none, and 5 and 6
    // are not device paths. New entries belong at the end, or those indexes shift.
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

// Being a set, it drops repeats and order, and serves only to ask whether an id belongs to some
// step.
std::set<StepId> step_ids(const MixerV2& mixer)
{
    std::set<StepId> ids;
    for (const ChannelV2& channel : mixer.channels)
        for (const StepV2& step : channel.steps)
            ids.insert(step.id);
    return ids;
}

// Throws when the entry is missing or is another kind of path, which fails the test instead of
// reading a wrong value.
const DeviceParamPathV2& device_path(const ClipV2& clip, std::size_t entry)
{
    return std::get<DeviceParamPathV2>(clip.connections.inputs.at(entry).first);
}

// Wraps the clip as clip 1. The tree has one node, 201, which holds that clip and is listed at the
// top level, so the flat tree is consistent.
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

TEST(UpgradeV1ToV2, StepsGetIdsInMixerOrderAndPathsNameThem)
{
    // Kept as the reference for the comparisons below; document_with receives its own copy.
    const ClipV1 before = clip_with_paths();
    // One id for each of the four steps and one for each of the two paths that reach no step. The
    // drawn count proves that nothing else takes an id.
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
            // The new id is copied into the expected value, so this compares only the fields that
            // were carried over. The ids themselves are checked after the loop.
            EXPECT_EQ(channel.steps[s], (StepV2{channel.steps[s].id, old_step.name, old_step.kind,
                                                old_step.bypassed, old_step.label}));
            drawn.push_back(channel.steps[s].id);
        }
    }
    // Mixer order gives a0 id 1, a1 id 2, the send id 3 and c0 id 4. The repeated channel draws
    // ids of its own and does not reuse those of its first listing.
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
    // Rows line up with the first five connection inputs. Step 1, a0, is named by none of them,
    // because the later listing of channel 101 takes over position 0.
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
    ASSERT_EQ(clip.connections.inputs.size(), before.connections.inputs.size());
    for (std::size_t entry = 0; entry < std::size(expected); ++entry)
    {
        SCOPED_TRACE(entry);
        const Expected& e = expected[entry];
        EXPECT_EQ(device_path(clip, entry),
                  (DeviceParamPathV2{id_of<ChannelId>(e.channel), id_of<StepId>(e.step), e.param}));
        // A path that reached nothing before must still reach nothing, so its new id may not match
        // any step in the mixer.
        EXPECT_EQ(steps.contains(device_path(clip, entry).step), e.names_a_step);
        // The sources stay with their path, even where the path leads nowhere.
        EXPECT_TRUE(clip.connections.inputs[entry].second == before.connections.inputs[entry].second);
    }
    // Paths that hold no step position keep their value and their place in the list.
    EXPECT_EQ(clip.connections.inputs[5].first, InputPathV2(CoreInputId::checked("gain")));
    EXPECT_TRUE(clip.connections.inputs[5].second == before.connections.inputs[5].second);
    EXPECT_EQ(clip.connections.inputs[6].first,
              InputPathV2(ModulatorParamPathV1{id_of<ModulatorId>(301), 2}));
    EXPECT_EQ(clip.connections.inputs.size(), 7u);
}

TEST(UpgradeV1ToV2, EverythingElseMovesOver)
{
    ClipV1 before = clip_with_paths();
    // These three are empty in the shared fixture. Without values here, losing them in the upgrade
    // would go unnoticed.
    before.core = AnyClipCoreV1(SequenceCoreV12{{id_of<InstanceId>(701)}});
    before.core_input_values.emplace(CoreInputId::checked("gain"), InputValueV1(0.25f));
    before.connections.outputs = {{id_of<ChannelId>(101), ChannelSourceV1(OutputId::checked("main"))}};
    const DocumentV1 document = document_with(before);
    FreshIds ids;
    const StoredDocumentV2 after = upgrade::upgrade_v1_to_v2(document, ids);

    // Name, authors and sample rate leave the document's top level and are gathered in one header
    // record.
    EXPECT_EQ(after.meta, (DocumentMetaV2{"Song", {"Ann", "Bo"}, 48000}));
    EXPECT_TRUE(after.clip_tree.nodes == document.clip_tree.nodes);
    // Same ids in the same order, under a new field name.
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

TEST(UpgradeV1ToV2, TwoOpeningsDrawDifferentIds)
{
    const DocumentV1 document = document_with(clip_with_paths());
    // One source serves both upgrades, so it must not start over between them.
    FreshIds ids;
    const StoredDocumentV2 first = upgrade::upgrade_v1_to_v2(document, ids);
    const StoredDocumentV2 second = upgrade::upgrade_v1_to_v2(document, ids);
    const ClipV2& a = first.clips.begin()->second;
    const ClipV2& b = second.clips.begin()->second;
    const std::set<StepId> steps_a = step_ids(a.mixer);
    for (const StepId& id : step_ids(b.mixer))
        EXPECT_FALSE(steps_a.contains(id));
    // Entry 3 points past the end of channel 101, so its id is drawn for the path alone and has to
    // differ between the two results as well.
    EXPECT_NE(device_path(a, 3).step, device_path(b, 3).step);
    // Within each opening a path still names its step.
    EXPECT_EQ(device_path(a, 0).step, a.mixer.channels[0].steps[1].id);
    EXPECT_EQ(device_path(b, 0).step, b.mixer.channels[0].steps[1].id);
}

TEST(UpgradeV1ToV2, ClipsDrawTheirIdsInIdOrder)
{
    DocumentV1 document;
    ClipV1 clip;
    clip.mixer.channels = {
        ChannelV1{id_of<ChannelId>(101), std::nullopt, InputTypeV1::audio_mono, {device_step("s")}}};
    // Clip 2 goes in before clip 1, yet clip 1 has to draw first. Drawing by id keeps the outcome
    // independent of how the document was put together.
    document.clips.emplace(id_of<ClipId>(2), clip);
    document.clips.emplace(id_of<ClipId>(1), clip);
    PinnedIds ids(pinned(1, 2));
    const StoredDocumentV2 after = upgrade::upgrade_v1_to_v2(std::move(document), ids);
    EXPECT_EQ(after.clips.at(id_of<ClipId>(1)).mixer.channels[0].steps[0].id, id_of<StepId>(1));
    EXPECT_EQ(after.clips.at(id_of<ClipId>(2)).mixer.channels[0].steps[0].id, id_of<StepId>(2));
}

// A version-6 document around the given tree. Nothing checks that nodes and roots agree, which
// lets the death test pass broken trees.
StoredDocumentV6 flat_document(TreeNodesV1 nodes, std::vector<base::Uuid> roots)
{
    StoredDocumentV6 document;
    document.meta = DocumentMetaV2{"Song", {"Ann"}, 44100};
    document.clips.emplace(id_of<ClipId>(1), ClipV6{});
    document.clip_tree = ClipTreeV2{std::move(nodes), std::move(roots)};
    document.assets.emplace(wobrix::core::AssetId{uuid_of(401)}, AssetEntryV1{});
    return document;
}

TEST(UpgradeV6ToV7, FlatTreeBecomesFolders)
{
    // Node 201 holds clip 1, and folder node 202 lists 201 as its child. Only 202 is a root, so
    // every node is reached exactly once.
    TreeNodesV1 nodes;
    nodes.emplace(uuid_of(201), TreeNodeV1{TreeNodeKindV1(id_of<ClipId>(1))});
    nodes.emplace(uuid_of(202), TreeNodeV1{TreeNodeKindV1(FolderNodeV1{" Drums ", {uuid_of(201)}})});
    const StoredDocumentV6 before = flat_document(nodes, {uuid_of(202)});
    const StoredDocumentV7 after = upgrade::upgrade_v6_to_v7(before);
    // The folder's node id 202 becomes its FolderId. The clip entry keeps just clip id 1, and its
    // node id 201 is gone. The spaces in \" Drums \" remain, since this step leaves names as they
    // are.
    EXPECT_EQ(after.clip_tree, (ClipTreeV7{{ClipTreeEntryV7(FolderV7{
                                   id_of<FolderId>(202), " Drums ", {ClipTreeEntryV7(id_of<ClipId>(1))}})}}));
    EXPECT_EQ(after.meta, before.meta);
    EXPECT_TRUE(after.clips == before.clips);
    EXPECT_TRUE(after.assets == before.assets);
}

using UpgradeChainDeathTest = ::testing::Test;

TEST(UpgradeChainDeathTest, StepsStopOnWhatReadingRefuses)
{
    // A single row, node 201 with clip 1, is enough for two of the cases below: left out of the
    // roots it can't be reached, and listed twice it places the clip twice.
    TreeNodesV1 nodes;
    nodes.emplace(uuid_of(201), TreeNodeV1{TreeNodeKindV1(id_of<ClipId>(1))});
    struct Case
    {
        const char* name;
        StoredDocumentV6 document;
    };
    const Case cases[] = {
        {"missing row", flat_document({}, {uuid_of(201)})},
        {"unreachable row", flat_document(nodes, {})},
        {"clip placed twice", flat_document(nodes, {uuid_of(201), uuid_of(201)})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All three cases share one message, so the trace is what tells which of them failed to
        // stop.
        EXPECT_DEATH((void)upgrade::upgrade_v6_to_v7(c.document), "reading checks every flat clip tree");
    }
}

// Sources differ only in their modulator, so a comparison shows which of them arrived and in what
// order.
ModulationSourceV11 source(int modulator)
{
    return ModulationSourceV11{ModulationSourceKindV11(id_of<ModulatorId>(modulator)),
                               ModulationMappingV1(NumberMappingV1{0.5f})};
}

InputPathV11 core_path(const char* name)
{
    return InputPathV11(CoreInputId::checked(name));
}

// Only the clip varies between tests. The header has a value in each field, so one that got lost
// would show up in the comparison.
StoredDocumentV12 document_v12(ClipV12 clip)
{
    StoredDocumentV12 document;
    document.meta = DocumentMetaV11{uuid_of(501), "Song", {"Ann"}, "About", 44100};
    document.clips.emplace(id_of<ClipId>(1), std::move(clip));
    return document;
}

// Version 12 keeps the modulating sources and the base of a target in two separate maps. The
// result has one entry for each target found in either, with an absent base or an empty source
// list where one side had nothing.
TEST(UpgradeV12ToV13, TargetsOfInputsAndBasesBecomeOneModulationEach)
{
    struct Case
    {
        const char* name;
        ConnectionInputsV11 inputs;
        ConnectionBasesV11 bases;
        std::map<InputPathV11, ModulationV13> expected;
    };
    // Two different kinds of base, one a clip input and one a context value, so swapping them
    // between targets is noticed.
    const ModulationSourceKindV11 base_a(id_of<ClipInputId>(601));
    const ModulationSourceKindV11 base_b(ContextKindV11::tempo);
    const InputPathV11 device(
        DeviceParamPathV5{id_of<ChannelId>(101), id_of<StepId>(102), DeviceParamId::checked("db")});
    // The last case mixes all the situations in one clip: gain has only a base, pan only a source,
    // and the device parameter both. Two maps with two entries each thus merge into three, not
    // four.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"only in inputs",
         {{core_path("gain"), {source(301), source(302)}}},
         {},
         {{core_path("gain"), ModulationV13{std::nullopt, {source(301), source(302)}}}}},
        {"only in bases",
         {},
         {{core_path("gain"), base_a}},
         {{core_path("gain"), ModulationV13{base_a, {}}}}},
        {"in both",
         {{core_path("gain"), {source(301)}}},
         {{core_path("gain"), base_a}},
         {{core_path("gain"), ModulationV13{base_a, {source(301)}}}}},
        {"each kind among others",
         {{core_path("pan"), {source(301)}}, {device, {source(302)}}},
         {{core_path("gain"), base_b}, {device, base_a}},
         {{core_path("gain"), ModulationV13{base_b, {}}},
          {core_path("pan"), ModulationV13{std::nullopt, {source(301)}}},
          {device, ModulationV13{base_a, {source(302)}}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipV12 clip;
        clip.connections.inputs = c.inputs;
        clip.connections.bases = c.bases;
        // Not empty, so the comparison of outputs below has something to lose.
        clip.connections.outputs = {{ChannelSourceV1(OutputId::checked("main")), id_of<ChannelId>(101)}};
        const StoredDocumentV13 after = upgrade::upgrade_v12_to_v13(document_v12(clip));
        const ClipV13& upgraded = after.clips.at(id_of<ClipId>(1));
        EXPECT_TRUE(upgraded.connections.modulations == c.expected);
        EXPECT_TRUE(upgraded.connections.outputs == clip.connections.outputs);
    }
}

TEST(UpgradeV12ToV13, HeaderGainsTheTempoAndTheRestMovesOver)
{
    ClipV12 clip;
    clip.name = "Loop";
    clip.color = 2;
    // Core, input value and clip input are all given values that differ from the defaults, so a
    // field left behind makes one of the comparisons fail.
    clip.core = AnyClipCoreV12(LoopCoreV12{id_of<InstanceId>(701), LoopModeV12::forever});
    clip.core_input_values.emplace(CoreInputId::checked("gain"), InputValueV8(0.5f));
    clip.inputs = {InputV8{id_of<ClipInputId>(601), "In", InputKindV8(BoolInputV8{true})}};
    StoredDocumentV12 before = document_v12(clip);
    before.clip_tree.entries = {ClipTreeEntryV7(id_of<ClipId>(1))};
    const StoredDocumentV13 after = upgrade::upgrade_v12_to_v13(before);

    // Version 12 has no tempo to carry over, so the upgrade supplies 120. The other header fields
    // have to arrive unchanged.
    EXPECT_EQ(
        after.meta,
        (DocumentMetaV13{
            uuid_of(501), "Song", {"Ann"}, "About", 44100, {{ContextKindV11::tempo, InputValueV8(120.0f)}}}));
    EXPECT_EQ(after.clip_tree, before.clip_tree);
    EXPECT_TRUE(after.assets == before.assets);
    const ClipV13& upgraded = after.clips.at(id_of<ClipId>(1));
    EXPECT_EQ(upgraded.name, clip.name);
    EXPECT_EQ(upgraded.color, clip.color);
    EXPECT_TRUE(upgraded.core == clip.core);
    EXPECT_TRUE(upgraded.core_input_values == clip.core_input_values);
    EXPECT_TRUE(upgraded.inputs == clip.inputs);
    EXPECT_TRUE(upgraded.mixer == clip.mixer);
}

TEST(UpgradeV13ToV14, DescriptionsAreEmptyAndInputsKeepTheirOrder)
{
    ClipV13 clip;
    clip.name = "Kick";
    // Input 602 stands before 601, so sorting by id would fail. One has a name and the other none,
    // and both have to gain an empty description without the missing name becoming an empty
    // string.
    clip.inputs = {
        InputV8{id_of<ClipInputId>(602), "B", InputKindV8(BoolInputV8{false})},
        InputV8{id_of<ClipInputId>(601), std::nullopt, InputKindV8(NumberInputV1{true, 0.5f, 0, 1})}};
    // This device changes its place in the variant, from index 9 to 10, which makes it a telling
    // probe for whether the mixer really goes through the device conversion.
    clip.mixer.channels = {ChannelV9{
        id_of<ChannelId>(101),
        "Main",
        ChannelTypeV8(ChannelLayoutV8::stereo),
        {StepV9{id_of<StepId>(102), "S", StepKindV9(DeviceV9(ToStereoDevice{})), false, std::nullopt}}}};
    clip.connections.outputs = {{ChannelSourceV1(OutputId::checked("main")), id_of<ChannelId>(101)}};
    StoredDocumentV13 before;
    // 96 differs from the 120 that the previous step writes, so a tempo reset along the way would
    // be noticed.
    before.meta.context_values = {{ContextKindV11::tempo, InputValueV8(96.0f)}};
    before.clips.emplace(id_of<ClipId>(1), clip);
    const StoredDocumentV14 after = upgrade::upgrade_v13_to_v14(before);

    EXPECT_EQ(after.meta, before.meta);
    const ClipV14& upgraded = after.clips.at(id_of<ClipId>(1));
    EXPECT_EQ(upgraded.description, "");
    EXPECT_EQ(
        upgraded.inputs,
        (std::vector<InputV14>{InputV14{id_of<ClipInputId>(602), "B", "", InputKindV8(BoolInputV8{false})},
                               InputV14{id_of<ClipInputId>(601), std::nullopt, "",
                                        InputKindV8(NumberInputV1{true, 0.5f, 0, 1})}}));
    // Guards the direct indexing on the next line, which would be undefined on an empty list.
    ASSERT_EQ(upgraded.mixer.channels.size(), 1u);
    const auto& device = std::get<DeviceV14>(upgraded.mixer.channels[0].steps[0].kind);
    EXPECT_TRUE(std::holds_alternative<ToStereoDevice>(device));
    // The type check alone would still hold if the alternatives were reordered; the number pins
    // the position itself.
    EXPECT_EQ(device.index(), 10u);
    EXPECT_EQ(upgraded.name, clip.name);
    EXPECT_TRUE(upgraded.connections == clip.connections);
}

} // namespace
