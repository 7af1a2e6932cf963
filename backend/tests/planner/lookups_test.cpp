// The planner's look-ups: clips and channels refused by the id named, and the request's paths and sources
// converted at each id's capacity and one byte past it.

#include "backend/src/planner/lookups.h"

#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace planner_lookups_test
{

namespace cd = corvane::document;
namespace request = backend::protocol::request;
namespace ids = document_edit_fixture::ids;
using backend::planner::find_channel;
using backend::planner::find_clip;
using backend::planner::planner_resolve_channel_source;
using backend::planner::planner_resolve_input_path;
using cd::InputPath;
using cd::clip::mixer::ChannelSource;

// Pairs around each limit: the longest name that fits and the same name one byte longer. Core
// inputs and outputs hold 47 bytes, device and modulator parameters 31.
const std::string name_47(47, 'n');
const std::string name_48(48, 'n');
const std::string name_31(31, 'p');
const std::string name_32(32, 'p');

TEST(PlannerResolveInputPath, ConvertsNamesUpToTheirCapacity)
{
    struct Case
    {
        const char* name;
        request::InputPath path;
        // Empty where the conversion must fail.
        std::optional<InputPath> expected;
    };
    using namespace request::input_path;
    // Unqualified names are the request's types and those under InputPath the document's. Only
    // paths with text in them can be too long; the instance input and the instance context consist
    // of ids and a kind and convert as they are. An empty core input is not refused but becomes
    // the default one.
    const Case cases[] = {
        {"a core input of 47 bytes", CoreInput{name_47},
         InputPath{InputPath::CoreInput{cd::CoreInputId::checked(name_47)}}},
        {"a core input of 48 bytes", CoreInput{name_48}, std::nullopt},
        {"an empty core input", CoreInput{""}, InputPath{InputPath::CoreInput{}}},
        {"a device parameter of 31 bytes", DeviceParam{ids::lead_out, ids::lead_gain, name_31},
         InputPath{
             InputPath::DeviceParam{{ids::lead_out, ids::lead_gain, cd::DeviceParamId::checked(name_31)}}}},
        {"a device parameter of 32 bytes", DeviceParam{ids::lead_out, ids::lead_gain, name_32}, std::nullopt},
        {"a modulator parameter of 31 bytes", ModulatorParam{ids::lead_lfo, name_31},
         InputPath{InputPath::ModulatorParam{ids::lead_lfo, cd::ModulatorParamId::checked(name_31)}}},
        {"a modulator parameter of 32 bytes", ModulatorParam{ids::lead_lfo, name_32}, std::nullopt},
        {"an instance input", InstanceInput{ids::lead_layer, ids::lead_cutoff},
         InputPath{InputPath::InstanceInput{ids::lead_layer, ids::lead_cutoff}}},
        {"an instance context", InstanceContext{ids::kick_layer, cd::clip::context::ContextKind::tempo},
         InputPath{InputPath::InstanceContext{ids::kick_layer, cd::clip::context::ContextKind::tempo}}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The conversion comes in two forms, one giving an optional and one a result with an
        // error, and they have to agree on every row.
        EXPECT_EQ(planner_resolve_input_path(row.path), row.expected);
        auto resolved = backend::planner::resolved_input_path(row.path);
        // Stops the test on a mismatch, so that the error below is read only from a result that
        // has one.
        ASSERT_EQ(resolved.ok(), row.expected.has_value());
        if (!row.expected)
        {
            // One message serves all kinds of path; it names neither the id nor its limit.
            EXPECT_EQ(resolved.error().user_message(),
                      "mutation names an id longer than the document can hold");
        }
    }
}

// Both kinds of source hold an output id, so the same 47 byte limit applies to a clip's core and
// to an instance.
TEST(PlannerResolveChannelSource, ConvertsOutputNamesUpTo47Bytes)
{
    struct Case
    {
        const char* name;
        request::ChannelSource source;
        std::optional<ChannelSource> expected;
    };
    using namespace request::channel_source;
    // The instance in a source is an id of fixed size; only the output's name can overflow.
    const Case cases[] = {
        {"a core output of 47 bytes", CoreOutput{name_47},
         ChannelSource{ChannelSource::CoreOutput{cd::OutputId::checked(name_47)}}},
        {"a core output of 48 bytes", CoreOutput{name_48}, std::nullopt},
        {"an instance output of 47 bytes", InstanceOutput{ids::kick_layer, name_47},
         ChannelSource{ChannelSource::InstanceOutput{ids::kick_layer, cd::OutputId::checked(name_47)}}},
        {"an instance output of 48 bytes", InstanceOutput{ids::kick_layer, name_48}, std::nullopt},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(planner_resolve_channel_source(row.source), row.expected);
        // Checked as for the input paths: same outcome as the optional form, and the same message
        // on refusal.
        auto resolved = backend::planner::resolved_channel_source(row.source);
        ASSERT_EQ(resolved.ok(), row.expected.has_value());
        if (!row.expected)
        {
            EXPECT_EQ(resolved.error().user_message(),
                      "mutation names an id longer than the document can hold");
        }
    }
}

// Looks first at what is found and then at which id a refusal names, since that text is all the
// caller learns about what was missing.
TEST(FindClipAndChannel, FindTheRecordsOrRefuseByTheIdNamed)
{
    const cd::Document document = document_edit_fixture::edit_document();
    const cd::ClipId missing_clip = ids::id<cd::ClipId>(0x7f);
    const cd::ChannelId missing_channel = ids::id<cd::ChannelId>(0x7e);

    auto lead = find_clip(document, ids::lead);
    ASSERT_TRUE(lead.ok());
    // The look-up gives access to the document's own record and not to a copy, so the result is
    // usable only while the document lives and the clip stays in it.
    EXPECT_EQ(*lead, document.clip(ids::lead));
    auto unknown = find_clip(document, missing_clip);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().user_message(), "clip not found: " + missing_clip.to_string());

    auto channel = find_channel(document, ids::layers, ids::layers_drums);
    ASSERT_TRUE(channel.ok());
    // The channel is likewise the one held by the clip's mixer.
    EXPECT_EQ(*channel, document.clip(ids::layers)->mixer.channel(ids::layers_drums));
    struct Case
    {
        const char* name;
        cd::ClipId clip;
        cd::ChannelId channel;
        std::string text;
    };
    // With both ids missing, the clip is the one reported. The third row asks `layers` for a
    // channel that belongs to the lead: the channel exists in the document but is refused, so the
    // search must stay within the clip named.
    const Case refusals[] = {
        {"no such clip", missing_clip, ids::layers_drums, "clip not found: " + missing_clip.to_string()},
        {"the clip is looked up first", missing_clip, missing_channel,
         "clip not found: " + missing_clip.to_string()},
        {"a channel of another clip", ids::layers, ids::lead_out,
         "channel not found: " + ids::lead_out.to_string()},
        {"no such channel", ids::lead, missing_channel, "channel not found: " + missing_channel.to_string()},
    };
    for (const Case& row : refusals)
    {
        SCOPED_TRACE(row.name);
        auto found = find_channel(document, row.clip, row.channel);
        // Guards the read of the error, which a successful look-up would not have.
        ASSERT_FALSE(found.ok());
        EXPECT_EQ(found.error().user_message(), row.text);
    }
}

} // namespace planner_lookups_test
