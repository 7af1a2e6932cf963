/*
 * Checks what the step from version 7 to version 8 does to a clip's stored input values and to its
 * core. The tests build ClipV6 records, run them through upgrade_v7_to_v8 or the upgraded_clip
 * helper, and compare whole maps or cores with the expected ones. A number stored as "selection"
 * on a choice becomes a rounded integer, while booleans and other numbers keep their kind. The
 * rounding rule comes from reference_whole, so the first test pins that function to a fixed table
 * before using it to judge the upgrade.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"

#include "corvane/tests/document/storage/upgrade/upgrade_v7_to_v8_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace document_storage_upgrade_upgrade_v7_to_v8_values_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test::v7_to_v8;
using corvane::document::storage::upgrade::upgrade_v7_to_v8;
using corvane_test::RecordingLog;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

CoreInputId core_input(std::string_view name)
{
    return CoreInputId::checked(name);
}

// Stores 2.5 under "gain" beside the selection, so a test can see that just the selection is
// rounded: the same 2.5 as a selection would become 3.
ClipV6 choice_clip(InputValueV1 selection)
{
    ClipV6 clip;
    clip.core = ChoiceCoreV1{{id_of<InstanceId>(70), id_of<InstanceId>(71)}};
    clip.core_input_values[core_input("selection")] = selection;
    clip.core_input_values[core_input("gain")] = InputValueV1(2.5F);
    return clip;
}

TEST(UpgradeV7ToV8, TypesAChoiceSelectionAsTheNearestSaturatedInteger)
{
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    // Halves round away from zero, NaN gives 0, and values outside the 32-bit range stop at its
    // ends. 0.49999997F is the largest float below one half; adding 0.5 to it in float arithmetic
    // gives 1, so rounding that way would fail here. 2147483520 is the largest float below 2^31
    // and must pass through exactly.
    const std::pair<float, std::int32_t> written[] = {
        {2.5F, 3},
        {-2.5F, -3},
        {2.4F, 2},
        {-0.5F, -1},
        {0.49999997F, 0},
        {1e10F, top},
        {-1e10F, bottom},
        {nan, 0},
        {inf, top},
        {-inf, bottom},
        {-0.0F, 0},
        {2147483520.0F, 2147483520},
        {2147483648.0F, top},
        {-2147483648.0F, bottom},
    };
    for (const auto& [stored, integer] : written)
    {
        SCOPED_TRACE(stored);
        EXPECT_EQ(reference_whole(stored, bottom, top), integer);
    }
    // One clip per number, all in one document.
    const std::vector<float> numbers = awkward_numbers();
    // The index of a number is also its clip id, which is how the loop after the upgrade pairs a
    // clip with its input.
    std::vector<std::pair<int, ClipV6>> clips;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        clips.emplace_back(static_cast<int>(i), choice_clip(numbers[i]));
    RecordingLog sink;
    auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
    ASSERT_TRUE(upgraded) << upgraded.error().message();
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        SCOPED_TRACE(numbers[i]);
        const ClipV8& clip = upgraded->clips.at(id_of<ClipId>(static_cast<int>(i)));
        std::map<CoreInputId, InputValueV8> expected;
        // The selection is expected as an integer and the gain as a float, so the comparison
        // covers the type as well as the amount.
        expected[core_input("selection")] =
            static_cast<std::int32_t>(reference_whole(numbers[i], bottom, top));
        expected[core_input("gain")] = 2.5F;
        EXPECT_TRUE(clip.core_input_values == expected);
    }
    // Saturating a number or turning NaN into 0 is expected to leave no log event.
    EXPECT_TRUE(sink.events.empty());
}

TEST(UpgradeV7ToV8, TypesOtherStoredValuesAsBooleansAndDecimals)
{
    // A boolean selection stays a boolean even on a choice; the rounding applies to numbers.
    ClipV6 choice = choice_clip(true);
    // The core is left at its default here, so the name "selection" alone must not cause rounding:
    // 2.5 stays 2.5.
    ClipV6 audio;
    audio.core_input_values[core_input("selection")] = InputValueV1(2.5F);
    audio.core_input_values[core_input("loud")] = InputValueV1(false);
    audio.instances[id_of<InstanceId>(70)] = {
        id_of<ClipId>(9),
        {{id_of<ClipInputId>(1), InputValueV1(true)}, {id_of<ClipInputId>(2), InputValueV1(-1.75F)}}};

    EXPECT_TRUE(
        upgraded_clip(std::move(choice)).core_input_values ==
        (std::map<CoreInputId, InputValueV8>{{core_input("selection"), true}, {core_input("gain"), 2.5F}}));
    const ClipV8 upgraded = upgraded_clip(std::move(audio));
    EXPECT_TRUE(
        upgraded.core_input_values ==
        (std::map<CoreInputId, InputValueV8>{{core_input("selection"), 2.5F}, {core_input("loud"), false}}));
    EXPECT_TRUE(upgraded.instances ==
                (std::map<InstanceId, InstanceV8>{
                    {id_of<InstanceId>(70),
                     {id_of<ClipId>(9), {{id_of<ClipInputId>(1), true}, {id_of<ClipInputId>(2), -1.75F}}}}}));
}

TEST(UpgradeV7ToV8, GivesAChoiceTheSelectionModeAndKeepsOtherCores)
{
    // The ids run downwards, so an upgrade that sorted the options would fail the comparison.
    const std::vector<InstanceId> options = {id_of<InstanceId>(71), id_of<InstanceId>(70)};
    const std::pair<AnyClipCoreV5, AnyClipCoreV8> cases[] = {
        {ChoiceCoreV1{options}, ChoiceCoreV12{options, SelectionChoiceV8{}}},
        {LoopCoreV1{id_of<InstanceId>(70)}, LoopCoreV1{id_of<InstanceId>(70)}},
        {StackCoreV12{options}, StackCoreV12{options}},
        {SequenceCoreV12{options}, SequenceCoreV12{options}},
    };
    for (const auto& [stored, expected] : cases)
    {
        SCOPED_TRACE(stored.index());
        ClipV6 clip;
        clip.core = stored;
        EXPECT_TRUE(upgraded_clip(std::move(clip)).core == expected);
    }
}

} // namespace document_storage_upgrade_upgrade_v7_to_v8_values_test
