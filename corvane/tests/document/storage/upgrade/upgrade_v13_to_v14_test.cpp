/*
 * Checks the step from version 13 to version 14, which gives clips and their inputs a description
 * and moves the devices in the mixer over to a new device variant. A single test fills one clip,
 * upgrades it and compares the parts that change type with values written out by hand, and the
 * others with the old records.
 */
#include "corvane/src/document/storage/upgrade/chain_steps.h"

#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace document_storage_upgrade_upgrade_v13_to_v14_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::id_of;

TEST(UpgradeV13ToV14, DescriptionsAreEmptyAndInputsKeepTheirOrder)
{
    ClipV13 clip;
    clip.name = "Kick";
    // Id 602 stands before 601, so sorting the inputs by id would fail the comparison. The second
    // input has no name, and it must stay without one while its description is added.
    clip.inputs = {
        InputV8{id_of<ClipInputId>(602), "B", InputKindV8(BoolInputV8{false})},
        InputV8{id_of<ClipInputId>(601), std::nullopt, InputKindV8(NumberInputV1{true, 0.5f, 0, 1})}};
    clip.mixer.channels = {ChannelV9{
        id_of<ChannelId>(101),
        "Main",
        ChannelTypeV8(ChannelLayoutV8::stereo),
        {StepV9{id_of<StepId>(102), "S", StepKindV9(DeviceV9(ToStereoDevice{})), false, std::nullopt}}}};
    clip.connections.outputs = {{ChannelSourceV1(OutputId::checked("main")), id_of<ChannelId>(101)}};
    StoredDocumentV13 before;
    // The tempo is 96 and not the 120 that the step before this one fills in, so a header built
    // anew with that value would not pass.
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
    // Ends the test when the count is wrong, since the next line reads the first channel by index.
    ASSERT_EQ(upgraded.mixer.channels.size(), 1u);
    // Throws if the step's kind is not a version 14 device, which the test framework reports as a
    // failure.
    const auto& device = std::get<DeviceV14>(upgraded.mixer.channels[0].steps[0].kind);
    EXPECT_TRUE(std::holds_alternative<ToStereoDevice>(device));
    // Indices count from zero, so this pins the device as the eleventh alternative of the version
    // 14 variant. Adding an alternative in front of it would change the number.
    EXPECT_EQ(device.index(), 10u);
    EXPECT_EQ(upgraded.name, clip.name);
    EXPECT_TRUE(upgraded.connections == clip.connections);
}

} // namespace document_storage_upgrade_upgrade_v13_to_v14_test
