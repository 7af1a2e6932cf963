/*
 * Checks the envelope around each reply: begin_reply writes the status and opens the matching
 * member, the caller writes one value, and end_reply closes the object. A second test shows that
 * one bad path inside the data costs the whole text.
 */
#include "backend/src/protocol/answer/reply.h"

#include "backend/src/protocol/answer/members.h"
#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace protocol_answer_reply_test
{

using namespace backend::protocol::answer;
using protocol_answer_fixture::written;

// The status chooses the key: ok puts the value under "data", error under "error". The value may
// be an object or a plain null.
TEST(Reply, HoldsTheStatusThenTheDataOrTheError)
{
    EXPECT_EQ(written(
                  [](base::json::Writer& writer)
                  {
                      begin_reply(writer, ReplyStatus::ok);
                      writer.begin_object();
                      serialize_text_field(writer, "type", "distribution_channel");
                      writer.end_object();
                      end_reply(writer);
                  }),
              R"({"status":"ok","data":{"type":"distribution_channel"}})");
    EXPECT_EQ(written(
                  [](base::json::Writer& writer)
                  {
                      begin_reply(writer, ReplyStatus::ok);
                      writer.null_value();
                      end_reply(writer);
                  }),
              R"({"status":"ok","data":null})");
    EXPECT_EQ(written(
                  [](base::json::Writer& writer)
                  {
                      begin_reply(writer, ReplyStatus::error);
                      writer.begin_object();
                      serialize_text_field(writer, "type", "unknown_project");
                      writer.end_object();
                      end_reply(writer);
                  }),
              R"({"status":"error","error":{"type":"unknown_project"}})");
    // Writes a complete reply in one call, with no begin or end around it. The quotes in the
    // message come out escaped.
    EXPECT_EQ(written([](base::json::Writer& writer)
                      { serialize_message_error_reply(writer, "the clip \"Bass\" is gone"); }),
              R"({"status":"error","error":{"message":"the clip \"Bass\" is gone"}})");
}

TEST(Reply, IsGivenUpWholeWhenItsDataHoldsAPathThatIsNotUtf8)
{
    base::json::Writer writer = answer_writer();
    begin_reply(writer, ReplyStatus::ok);
    writer.begin_object();
    // Nothing is reported at this call; the remaining calls go on as usual and the failure appears
    // at finish().
    serialize_path_field(writer, std::filesystem::path("/x/\xfe"));
    writer.end_object();
    end_reply(writer);
    // finish() is called on an rvalue, so the writer is used up here and must not be written to
    // again.
    auto text = std::move(writer).finish();
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().message, base::json::text::path_not_utf8);
}

} // namespace protocol_answer_reply_test
