/*
 * Checks the small writers that add one keyed member each to an open JSON object, together with
 * the path and error-message fields. Most tests write through `members_written` and compare the
 * exact text; several also parse the text back, to show that a reader recovers the value that went
 * in. The test of refused paths drives an `answer_writer` by hand, since it expects the message to
 * fail.
 */
#include "backend/src/protocol/answer/members.h"

#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/messages.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace protocol_answer_members_test
{

using namespace backend::protocol::answer;
using protocol_answer_fixture::members_written;
using protocol_answer_fixture::written;

// Unwraps the parse result at once, so callers must pass well-formed UUID text.
base::Uuid uuid(std::string_view text)
{
    return *base::json::parse_uuid(text);
}

// Mixes plain members, an empty object and two levels of nesting in one message. A comma is due
// after a closed object but not right after an opening brace, so the writer has to keep track of
// this separately at each depth.
TEST(MemberWriters, PlaceCommasOnlyBetweenMembersAtEveryDepth)
{
    // Given with uppercase digits on purpose: the expected text below is lowercase, so the output
    // does not depend on how the id was typed.
    const base::Uuid id = uuid("00112233-4455-6677-8899-AABBCCDDEEFF");
    std::string text = members_written(
        [&](base::json::Writer& writer)
        {
            serialize_project_field(writer, backend::protocol::ProjectId{id});
            // An empty object must still count as a member of its parent, so that "nested" gets a
            // comma before it.
            writer.key("empty");
            writer.begin_object();
            writer.end_object();
            writer.key("nested");
            writer.begin_object();
            // 4294967295 is the largest 32-bit unsigned value; a signed conversion on the way
            // would write -1.
            serialize_revision(writer, 4294967295u);
            serialize_u32_field(writer, "zero", 0);
            writer.key("inner");
            writer.begin_object();
            serialize_channel_field(writer, corvane::document::ChannelId{id});
            writer.end_object();
            writer.end_object();
            // Two objects have just closed, and the outer one already has members, so a comma is
            // needed here.
            serialize_step_field(writer, corvane::document::StepId{id});
            serialize_modulator_field(writer, corvane::document::ModulatorId{id});
            serialize_asset_field(writer, corvane::document::AssetId{id});
            serialize_uuid_field(writer, "clip", id);
            serialize_input_text_field(writer, "enabled:x");
            serialize_text_field(writer, "name", "");
            // This repeats the key "project" from the first member, now with null. The text
            // comparison sees both, and the lookups after parsing leave that key alone.
            serialize_active_project(writer, std::nullopt);
        });
    // The quotes are part of the string, so it can be joined in wherever an id value belongs.
    const std::string hex = "\"00112233-4455-6677-8899-aabbccddeeff\"";
    EXPECT_EQ(text, "{\"project\":" + hex +
                        R"(,"empty":{},"nested":{"revision":4294967295,"zero":0,"inner":{"channel":)" + hex +
                        "}},\"step\":" + hex + ",\"modulator\":" + hex + ",\"asset\":" + hex +
                        ",\"clip\":" + hex + R"(,"input":"enabled:x","name":"","project":null})");
    auto tree = base::json::parse_value(text);
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    EXPECT_EQ(tree->member("nested").member("revision").as_unsigned(), 4294967295u);
    EXPECT_EQ(tree->member("nested").member("inner").member("channel").as_string(),
              "00112233-4455-6677-8899-aabbccddeeff");

    // A callback that writes nothing leaves a bare pair of braces, with no stray comma.
    EXPECT_EQ(members_written([](base::json::Writer&) {}), "{}");
}

// The key is written in both cases; having no active project is shown by null, not by a missing
// member.
TEST(MemberWriters, WriteAnActiveProjectOrNull)
{
    const base::Uuid id = uuid("f0e1d2c3-b4a5-4697-8879-6a5b4c3d2e1f");
    EXPECT_EQ(members_written([&](base::json::Writer& writer)
                              { serialize_active_project(writer, backend::protocol::ProjectId{id}); }),
              R"({"project":"f0e1d2c3-b4a5-4697-8879-6a5b4c3d2e1f"})");
    EXPECT_EQ(
        members_written([](base::json::Writer& writer) { serialize_active_project(writer, std::nullopt); }),
        R"({"project":null})");
}

TEST(MemberWriters, EscapeQuotesBackslashesAndEveryControlCharacter)
{
    std::string every_control;
    // Runs from 0x00 to 0x1f, 32 characters in all. They are appended one at a time because a
    // string literal with a NUL in it would be cut short when converted to `std::string`.
    for (char c = 0; c < 0x20; ++c)
        every_control += c;
    struct Case
    {
        std::string text;
        // The JSON string with its outer quotes.
        std::string expected;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\Users\\x", R"("C:\\Users\\x")"},
        {"line one\nline two\r\n", R"("line one\nline two\r\n")"},
        {every_control, R"("\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
                        R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c)"
                        R"(\u001d\u001e\u001f")"},
        {"Grüße, 音", "\"Grüße, 音\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        std::string text = members_written([&](base::json::Writer& writer)
                                           { serialize_text_field(writer, "message", c.text); });
        EXPECT_EQ(text, "{\"message\":" + c.expected + "}");
        // The cast matters where `char` is signed: the UTF-8 bytes of "ü" are 0xc3 0xbc, which
        // would compare as negative and fail.
        for (char byte : text)
            EXPECT_GE(static_cast<unsigned char>(byte), 0x20u);
        // Parsing back shows that the escapes stand for the original characters, including the
        // NUL.
        auto tree = base::json::parse_value(text);
        ASSERT_TRUE(tree.ok()) << tree.error().message;
        EXPECT_EQ(tree->member("message").as_string(), c.text);
    }
}

TEST(PathField, WritesAValidPathExactly)
{
    const std::filesystem::path paths[] = {"/home/zoë/Musik/Été 2.corvane", "C:\\a \"b\"\n", ""};
    for (const std::filesystem::path& path : paths)
    {
        SCOPED_TRACE(path.native());
        std::string text =
            members_written([&](base::json::Writer& writer) { serialize_path_field(writer, path); });
        auto tree = base::json::parse_value(text);
        ASSERT_TRUE(tree.ok()) << tree.error().message;
        // Compares with the path's native string, so separators, quotes and the empty path must
        // come back unchanged.
        EXPECT_EQ(tree->member("path").as_string(), path.native());
    }
    EXPECT_EQ(members_written([](base::json::Writer& writer)
                              { serialize_path_field(writer, "/home/zoë/Été.wav"); }),
              R"({"path":"/home/zoë/Été.wav"})");
}

TEST(PathField, RefusesAPathThatIsNotUtf8AndGivesTheMessageUp)
{
    // Three ways to be invalid: 0xff never occurs in UTF-8, 0xc3 starts a two-byte sequence that
    // ends too soon, and ed a0 80 encodes the surrogate U+D800.
    for (std::string bad : {"/tmp/\xff.wav", "/tmp/\xc3", "/tmp/\xed\xa0\x80"})
    {
        SCOPED_TRACE(bad);
        // `written` records a test failure when a message is refused, so the writer is used
        // directly here.
        base::json::Writer writer = answer_writer();
        writer.begin_object();
        serialize_text_field(writer, "before", "kept?");
        serialize_path_field(writer, std::filesystem::path(bad));
        // Writing goes on after the refused path, which shows that later calls are accepted and do
        // not clear the failure.
        serialize_revision(writer, 3);
        writer.end_object();
        EXPECT_TRUE(writer.failed());
        auto text = std::move(writer).finish();
        // No partial text comes out, although "before" had been written by then.
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().message, base::json::text::path_not_utf8);
    }
}

// The message sits in an object of its own under "error", and its quotes and line break are
// escaped like other text.
TEST(ErrorMessage, IsAnObjectOfOneMessage)
{
    EXPECT_EQ(members_written([](base::json::Writer& writer)
                              { serialize_error_message(writer, "Clip \"A\" has no input\nnamed x"); }),
              R"({"error":{"message":"Clip \"A\" has no input\nnamed x"}})");
}

} // namespace protocol_answer_members_test
