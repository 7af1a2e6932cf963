/*
 * Checks the step from version 11 to version 12, in which the cores of clips are what changes. A
 * random choice gains a weight of 1 for its options among the clip's core input values, a loop
 * gains a mode, and the other cores are expected to come out equal. A small builder wraps a given
 * core and its values in a document with one clip, and the tests read that clip back by the shared
 * clip id. The last test fills in the rest of the document and checks that it is carried over.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace document_storage_upgrade_upgrade_v11_to_v12_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using corvane::document::storage::upgrade::upgrade_v11_to_v12;
using corvane_test::id_of;
using corvane_test::uuid_of;

const ClipId clip_id = id_of<ClipId>(1);
const InstanceId option_a = id_of<InstanceId>(0x0a01);
const InstanceId option_b = id_of<InstanceId>(0x0b01);

CoreInputId core_input(const std::string& text)
{
    return CoreInputId::checked(text);
}

InputValueV8 decimal(float value)
{
    return InputValueV8(std::in_place_index<2>, value);
}

// The second alternative, as opposed to the third one used for decimals. Comparing variants looks
// at the alternative before the value, so an integer 1 does not pass for a decimal 1 in the
// expectations below.
InputValueV8 integer(std::int32_t value)
{
    return InputValueV8(std::in_place_index<1>, value);
}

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

// Fills in just the core and its values and leaves the other members at their defaults. Both
// arguments are taken by value, so a table of constant cases can hand in its members and still
// compare against them afterwards.
StoredDocumentV11 version_11_document(AnyClipCoreV10 core, std::map<CoreInputId, InputValueV8> values)
{
    ClipV11 clip;
    clip.core = std::move(core);
    clip.core_input_values = std::move(values);
    StoredDocumentV11 document;
    document.clips.emplace(clip_id, std::move(clip));
    return document;
}

// The weights are stored among the core input values under a key made from the option's id, so the
// upgrade has to add them without disturbing other values and without touching the choice itself.
TEST(UpgradeV11ToV12, WeighsEachOptionOfARandomChoiceEqually)
{
    const CoreInputId weight_a = core_input("weight:" + option_a.to_string());
    const CoreInputId weight_b = core_input("weight:" + option_b.to_string());
    // The prefix "weight:" has 7 characters and a UUID in text form has 36, which makes 43. The
    // assertion stops the test early if the key is not built from the full id.
    ASSERT_EQ(weight_a.size(), 43U);
    struct Case
    {
        const char* name;
        ChoiceCoreV12 choice;
        std::map<CoreInputId, InputValueV8> values;
        std::map<CoreInputId, InputValueV8> expected;
    };
    const ChoiceModeV8 random(RandomChoiceV8{11});
    const ChoiceModeV8 selection(SelectionChoiceV8{});
    // An option listed twice yields one weight, since both listings lead to the same key in the
    // map. A weight already held does not survive: integer 3 becomes decimal 1. No options means
    // no weights, and a selection choice gets none even with two options.
    const std::vector<Case> cases = {
        {"random", {{option_a, option_b}, random}, {}, {{weight_a, decimal(1)}, {weight_b, decimal(1)}}},
        {"random, other values kept",
         {{option_b}, random},
         {{core_input("selection"), integer(1)}},
         {{core_input("selection"), integer(1)}, {weight_b, decimal(1)}}},
        {"random, an option listed twice", {{option_a, option_a}, random}, {}, {{weight_a, decimal(1)}}},
        {"random, a held weight replaced",
         {{option_a}, random},
         {{weight_a, integer(3)}},
         {{weight_a, decimal(1)}}},
        {"random with no options", {{}, random}, {}, {}},
        {"selection", {{option_a, option_b}, selection}, {}, {}},
    };
    for (const Case& c : cases)
    {
        // Adds the case's name to the message of a failure inside the loop, which would otherwise
        // not tell which row it came from.
        SCOPED_TRACE(c.name);
        const StoredDocumentV12 result = upgrade_v11_to_v12(version_11_document(c.choice, c.values));
        const ClipV12& clip = result.clips.at(clip_id);
        // The choice is compared whole, so the doubled option stays doubled in the core and the
        // number in the random mode is kept, even though the weights hold a single entry.
        EXPECT_TRUE(clip.core == AnyClipCoreV12(c.choice));
        EXPECT_TRUE(clip.core_input_values == c.expected);
    }
}

TEST(UpgradeV11ToV12, EveryLoopPlaysForever)
{
    // The child is optional, so a loop with no child is upgraded too. The missing child has to
    // stay missing, and the mode is the same in both cases.
    const std::vector<LoopCoreV1> loops = {LoopCoreV1{option_a}, LoopCoreV1{std::nullopt}};
    for (const LoopCoreV1& loop : loops)
    {
        SCOPED_TRACE(loop.child ? "with a child" : "without a child");
        // A count in the clip's values does not make it a counted loop.
        const StoredDocumentV12 result =
            upgrade_v11_to_v12(version_11_document(loop, {{core_input("count"), integer(4)}}));
        EXPECT_TRUE(result.clips.at(clip_id).core ==
                    AnyClipCoreV12(LoopCoreV12{loop.child, LoopModeV12::forever}));
    }
}

// The same record as a core of both versions.
template <class Kind> std::pair<AnyClipCoreV10, AnyClipCoreV12> in_both(const Kind& kind)
{
    // One value is put into both variants, so this fits only records that either version accepts
    // unchanged. A loop cannot go through here, because its version 12 record has a mode that the
    // old one lacks.
    return {AnyClipCoreV10(kind), AnyClipCoreV12(kind)};
}

// Runs the whole document through the step once for each core, so a branch for one kind of core
// that forgot to copy the other members would show up under that core's trace.
TEST(UpgradeV11ToV12, CopiesTheOtherCoresAndTheRestOfTheDocument)
{
    NotesV10 notes;
    notes.notes.emplace(id_of<NoteId>(1), NoteV5{-2, 3, 64, 1});
    notes.body_length = 8;
    TimelineV10 timeline;
    timeline.lanes.push_back(LaneV10{id_of<LaneId>(1), "Lane", {{option_a, 12}}});
    timeline.body_length = 40;
    const std::vector<std::pair<AnyClipCoreV10, AnyClipCoreV12>> cores = {
        in_both(AudioCoreV12{id_of<AssetId>(1), {0, 10, 20, 30}, LoadModeV3(InMemoryLoadV3{})}),
        in_both(StackCoreV12{{option_a, option_b}}),
        in_both(SequenceCoreV12{{option_b}}),
        in_both(notes),
        in_both(timeline),
    };
    for (const auto& [core, expected_core] : cores)
    {
        SCOPED_TRACE(core.index());
        StoredDocumentV11 document = version_11_document(core, {{core_input("gain"), decimal(0.5F)}});
        document.meta = {uuid_of(0x0d02), "Song", {"Ann"}, "About", 44100};
        ClipV11& clip = document.clips.at(clip_id);
        clip.name = "Pad";
        // The context value on the instance and the context path and source in the connections are
        // parts that the version 10 records do not have, so they are filled in here to show that
        // this step copies them too.
        clip.instances.emplace(option_a,
                               InstanceV11{id_of<ClipId>(2), {}, {{ContextKindV11::tempo, decimal(90)}}});
        clip.mixer = one_channel_mixer();
        clip.connections.inputs.emplace(
            InputPathV11(InstanceContextPathV11{option_a, ContextKindV11::tempo}),
            std::vector{ModulationSourceV11{ModulationSourceKindV11(ContextKindV11::tempo),
                                            ModulationMappingV1(NumberMappingV1{1})}});
        document.clip_tree.entries.push_back(ClipTreeEntryV7(clip_id));
        // The document is moved into the upgrade below, so the comparisons need this copy. The
        // clip reference above points into the moved document and must not be read after that.
        const StoredDocumentV11 before = document;

        const StoredDocumentV12 result = upgrade_v11_to_v12(std::move(document));

        const ClipV11& from = before.clips.at(clip_id);
        const ClipV12& to = result.clips.at(clip_id);
        EXPECT_TRUE(to.core == expected_core);
        EXPECT_EQ(to.name, from.name);
        EXPECT_TRUE(to.core_input_values == from.core_input_values);
        EXPECT_TRUE(to.instances == from.instances);
        EXPECT_TRUE(to.mixer == from.mixer);
        EXPECT_TRUE(to.connections == from.connections);
        EXPECT_TRUE(result.meta == before.meta);
        EXPECT_TRUE(result.clip_tree == before.clip_tree);
        EXPECT_TRUE(result.assets == before.assets);
    }
}

} // namespace document_storage_upgrade_upgrade_v11_to_v12_test
