/*
 * Checks that JSON bodies for connecting a channel, disconnecting it and connecting an instance's
 * outputs are read into the matching typed values, or refused with the expected wording. The id
 * texts at the top feed both sides of the comparison: quoted into the JSON and converted into the
 * typed ids. Connecting and disconnecting take the same fields, so one sample builder serves both,
 * and that sample is used again when a faulty source is put in. The refusal checks get their
 * wording from the source's own reader, so no message is copied here.
 */
#include "backend/src/protocol/project_mutation/routing_mutations.h"

#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace protocol_project_mutation_routing_mutations_test
{

using backend::protocol::project_mutation::ConnectChannel;
using backend::protocol::project_mutation::ConnectInstanceOutputs;
using backend::protocol::project_mutation::DisconnectChannel;
using backend::protocol::request::ChannelSource;
using backend_test::expect_field_errors_passed_up;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;
using backend_test::VariantSample;
namespace channel_source = backend::protocol::request::channel_source;

// Kept as text because the JSON needs the quoted string while the expected values need typed ids.
// Both come from the same constant, so they cannot drift apart.
constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view channel_text = "c4a77e15-0000-4000-8000-000000000004";
constexpr std::string_view instance_text = "17257a3c-0000-4000-8000-000000000007";
const auto clip = id_of<corvane::document::ClipId>(clip_text);
const auto channel = id_of<corvane::document::ChannelId>(channel_text);
const auto instance = id_of<corvane::document::InstanceId>(instance_text);

// The count must equal the number of fields in the sample. For example, text("ConnectChannel", 3)
// gives "struct variant ProjectMutation::ConnectChannel with 3 elements". The plural is fixed, so
// this does not suit a variant with one field.
std::string text(std::string_view variant, int fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           " elements";
}

// The fields stand in the order clip, source, channel, the same order in which the expected values
// are initialised.
VariantSample connect_sample(std::string_view variant)
{
    return {{{"clip", quoted(clip_text)},
             {"source",
              R"({"type":"instance_output","instance":)" + quoted(instance_text) + R"(,"output":"left"})"},
             {"channel", quoted(channel_text)}},
            text(variant, 3)};
}

TEST(RoutingMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    // The typed twin of the source JSON in connect_sample: a change to the instance or to "left"
    // must be made in both.
    const ChannelSource source = channel_source::InstanceOutput{instance, "left"};
    expect_mutation_cases<ConnectChannel>("connect_channel", connect_sample("ConnectChannel"),
                                          {{clip, source, channel}});
    expect_mutation_cases<DisconnectChannel>("disconnect_channel", connect_sample("DisconnectChannel"),
                                             {{clip, source, channel}});
    expect_mutation_cases<ConnectInstanceOutputs>(
        "connect_instance_outputs",
        {{{"clip", quoted(clip_text)}, {"instance", quoted(instance_text)}},
         text("ConnectInstanceOutputs", 2)},
        {{clip, instance}});
}

TEST(RoutingMutations, ReadACoreOutputAsSent)
{
    // The keys come as channel, source, clip, not in the sample's order, because an object is read
    // by key.
    auto read = read_body<DisconnectChannel>(
        "disconnect_channel", R"({"channel":)" + quoted(channel_text) +
                                  R"(,"source":{"type":"core_output","output":" Out "},"clip":)" +
                                  quoted(clip_text) + "}");
    // ASSERT stops the test here, since the next line reaches into a value that a refused read
    // does not have.
    ASSERT_TRUE(read.ok()) << read.error().message;
    // The blanks around "Out" must survive, so a reader that trimmed names would fail here.
    EXPECT_EQ(read->source, ChannelSource(channel_source::CoreOutput{" Out "}));
}

// The source hands its reader's refusals up as that reader words them; an array that gives the channel
// before the source is refused by the source's reader.
TEST(RoutingMutations, PassValueReadersErrorsUp)
{
    // A named local because bad_sources only views its characters, so the string has to outlive
    // the array.
    const std::string channel_first = quoted(channel_text);
    // In turn: a bare string in place of a tagged object, a tag that names no source, an instance
    // output without its instance, and a channel id where the source belongs.
    const std::string_view bad_sources[] = {R"("core_output")", R"({"type":"output","output":"left"})",
                                            R"({"type":"instance_output","output":"left"})", channel_first};
    expect_field_errors_passed_up<ConnectChannel>("connect_channel", connect_sample("ConnectChannel"),
                                                  "source", bad_sources,
                                                  backend::protocol::request::deserialize_channel_source);
    expect_field_errors_passed_up<DisconnectChannel>(
        "disconnect_channel", connect_sample("DisconnectChannel"), "source", bad_sources,
        backend::protocol::request::deserialize_channel_source);
}

} // namespace protocol_project_mutation_routing_mutations_test
