/*
 * Checks the step from version 12 to version 13, which joins two maps of a clip's connections into
 * one. Version 12 keeps the sources of a target and its base in separate maps keyed by path;
 * version 13 keeps one modulation for each path, holding an optional base and a list of sources.
 * The document header also gains a map of context values that starts with a tempo. Both tests put
 * their clip into the same surrounding document and read it back under clip id 1.
 */
#include "corvane/src/document/storage/upgrade/chain_steps.h"

#include "base/src/flat_map.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace document_storage_upgrade_upgrade_v12_to_v13_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::id_of;
using corvane_test::uuid_of;

// The mapping is the same for each source built here, so two of them differ by modulator id alone,
// and a swapped pair in a list of sources is noticed through the ids.
ModulationSourceV11 source(int modulator)
{
    return ModulationSourceV11{ModulationSourceKindV11(id_of<ModulatorId>(modulator)),
                               ModulationMappingV1(NumberMappingV1{0.5f})};
}

InputPathV11 core_path(const char* name)
{
    return InputPathV11(CoreInputId::checked(name));
}

StoredDocumentV12 document_v12(ClipV12 clip)
{
    StoredDocumentV12 document;
    document.meta = DocumentMetaV11{uuid_of(501), "Song", {"Ann"}, "About", 44100};
    document.clips.emplace(id_of<ClipId>(1), std::move(clip));
    return document;
}

// The set of paths in the result is the union of the paths in both maps. A path without a base
// gets an empty optional, and a path without sources gets an empty list.
TEST(UpgradeV12ToV13, TargetsOfInputsAndBasesBecomeOneModulationEach)
{
    struct Case
    {
        const char* name;
        ConnectionInputsV11 inputs;
        ConnectionBasesV11 bases;
        base::FlatMap<InputPathV11, ModulationV13> expected;
    };
    const ModulationSourceKindV11 base_a(id_of<ClipInputId>(601));
    const ModulationSourceKindV11 base_b(ContextKindV11::tempo);
    const InputPathV11 device(
        DeviceParamPathV5{id_of<ChannelId>(101), id_of<StepId>(102), DeviceParamId::checked("db")});
    // In the last row the inputs name pan and a device path, while the bases name gain and that
    // same device path. Four entries become three modulations: gain has only a base, pan has only
    // sources, and the device path has both.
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
        // Set in each case, including the one with nothing to join, so the outputs are seen to
        // pass through untouched beside the joined map.
        clip.connections.outputs = {{ChannelSourceV1(OutputId::checked("main")), id_of<ChannelId>(101)}};
        const StoredDocumentV13 after = upgrade::upgrade_v12_to_v13(document_v12(clip));
        const ClipV13& upgraded = after.clips.at(id_of<ClipId>(1));
        EXPECT_TRUE(upgraded.connections.modulations == c.expected);
        EXPECT_TRUE(upgraded.connections.outputs ==
                    (base::FlatMap<ChannelSourceV1, ChannelId>{
                        {ChannelSourceV1(OutputId::checked("main")), id_of<ChannelId>(101)}}));
    }
}

// The version 12 document holds no tempo for the header to take over, so the 120 expected in the
// result comes from the step itself. The other header members are carried across.
TEST(UpgradeV12ToV13, HeaderGainsTheTempoAndTheRestMovesOver)
{
    ClipV12 clip;
    clip.name = "Loop";
    clip.color = 2;
    clip.core = AnyClipCoreV12(LoopCoreV12{id_of<InstanceId>(701), LoopModeV12::forever});
    clip.core_input_values.emplace(CoreInputId::checked("gain"), InputValueV8(0.5f));
    clip.inputs = {InputV8{id_of<ClipInputId>(601), "In", InputKindV8(BoolInputV8{true})}};
    // The clip is copied here and not moved, because the checks at the end still compare the
    // upgraded clip with it.
    StoredDocumentV12 before = document_v12(clip);
    before.clip_tree.entries = {ClipTreeEntryV7(id_of<ClipId>(1))};
    const StoredDocumentV13 after = upgrade::upgrade_v12_to_v13(before);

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

} // namespace document_storage_upgrade_upgrade_v12_to_v13_test
