// Copying devices as clipboard text: the order of refusals, and devices taken once each in channel order
// whatever the list's order, read back through the clipboard reader.

#include "backend/src/query/copied_devices.h"

#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/storage/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace query_copied_devices_test
{

using backend::protocol::answer::QueryError;
using backend::query::copy_devices_text;
using namespace document_edit_fixture;

// These ids are meant to match nothing in the edit document, so a refusal that names one shows
// which lookup failed.
const cd::ClipId missing_clip = ids::id<cd::ClipId>(0x99);
const cd::ChannelId missing_channel = ids::id<cd::ChannelId>(0x98);
const cd::StepId missing_step = ids::id<cd::StepId>(0x97);

// One request and the whole error it must give, including the ids the error carries.
struct RefusalCase
{
    const char* name;
    cd::ClipId clip;
    cd::ChannelId channel;
    std::vector<cd::StepId> steps;
    QueryError expected;
};

// Several rows break more than one rule at once, and the error that comes back shows which check
// runs first. The sequence is: empty list, clip, channel, unknown steps, then steps that are not
// devices.
TEST(CopyDevices, RefusesInOrder)
{
    const cd::Document document = edit_document();
    // In the first row the clip and channel are unknown too, yet the empty list is what gets
    // reported. In the fourth, two listed steps are not in the channel and the earlier one is
    // named. In the fifth, the send stands first in the list but the unknown step after it wins,
    // so all ids are looked up before any step's kind is judged.
    const std::vector<RefusalCase> cases = {
        {"an empty list before the clip", missing_clip, missing_channel, {}, {QueryError::NothingToCopy{}}},
        {"unknown clip",
         missing_clip,
         ids::lead_out,
         {ids::lead_gain},
         {QueryError::UnknownClip{missing_clip}}},
        {"a channel of another clip",
         ids::lead,
         ids::layers_main,
         {ids::lead_gain},
         {QueryError::UnknownChannel{ids::lead, ids::layers_main}}},
        {"the first listed step the channel lacks",
         ids::lead,
         ids::lead_out,
         {ids::lead_gain, missing_step, ids::layers_pan},
         {QueryError::UnknownStep{ids::lead, ids::lead_out, missing_step}}},
        {"an unknown step is found before a send",
         ids::layers,
         ids::layers_drums,
         {ids::layers_send, missing_step},
         {QueryError::UnknownStep{ids::layers, ids::layers_drums, missing_step}}},
        {"a send among the devices",
         ids::layers,
         ids::layers_drums,
         {ids::layers_send, ids::layers_drums_gain},
         {QueryError::NotADevice{ids::layers, ids::layers_drums, ids::layers_send}}},
    };
    for (const RefusalCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto text = copy_devices_text(document, row.clip, row.channel, row.steps);
        // The text is streamed only when the assertion fails, which is when there is a text to
        // read.
        ASSERT_FALSE(text.ok()) << *text;
        EXPECT_EQ(text.error(), row.expected) << text.error().message();
    }
}

// The steps as the caller lists them, and the devices that must come out, in channel order.
struct OrderCase
{
    const char* name;
    std::vector<cd::StepId> steps;
    std::vector<cd::StepId> copied;
};

TEST(CopyDevices, TakesEachListedDeviceOnceInChannelOrder)
{
    const cd::Document document = edit_document();
    const cd::clip::mixer::MixerChannel& channel = *document.clip(ids::lead)->mixer.channel(ids::lead_out);
    // The channel holds synth, filter and gain in that order. The repeated row lists four ids and
    // must give two devices, synth then gain, so the list acts as a set and the channel decides
    // the order.
    const std::vector<OrderCase> cases = {
        {"one", {ids::lead_filter}, {ids::lead_filter}},
        {"shuffled", {ids::lead_gain, ids::lead_synth}, {ids::lead_synth, ids::lead_gain}},
        {"repeated",
         {ids::lead_gain, ids::lead_synth, ids::lead_gain, ids::lead_synth},
         {ids::lead_synth, ids::lead_gain}},
        {"all, reversed",
         {ids::lead_gain, ids::lead_filter, ids::lead_synth},
         {ids::lead_synth, ids::lead_filter, ids::lead_gain}},
    };
    for (const OrderCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto text = copy_devices_text(document, ids::lead, ids::lead_out, row.steps);
        ASSERT_TRUE(text.ok()) << text.error().message();
        // The text is read back and compared as devices, so the test does not depend on how the
        // text is laid out.
        auto read = cd::storage::clipboard::read_devices(*text);
        ASSERT_TRUE(read.ok()) << *text;
        // Built from the channel's own steps, following the order of row.copied, so both the
        // content and the order of the devices are compared. The ids there must belong to devices,
        // because the conversion's result is dereferenced unchecked.
        std::vector<cd::clip::mixer::CopiedDevice> expected;
        for (const cd::StepId& id : row.copied)
            for (const cd::clip::mixer::Step& step : channel.steps)
                if (step.id == id)
                    expected.push_back(*step.to_copied_device());
        EXPECT_EQ(*read, expected);
    }
}

} // namespace query_copied_devices_test
