/*
 * Checks how a page's message box request is read and how its answer is named. JSON texts go
 * through parsed() into read_message_box, whose result holds either the box or an error, so each
 * test looks at ok() before it reads a field. The refused requests share one error text, and the
 * last test covers the answers, including the one that stands for closing the box.
 */
#include "bridge/src/services/message_box.h"

#include "base/src/json/value.h"

#include <gtest/gtest.h>

namespace services_message_box_test
{

using bridge::services::MessageAnswer;
using bridge::services::MessageButtons;
using bridge::services::MessageKind;

// Text that does not parse fails the test here but still yields a default Value, so the caller
// runs on.
base::json::Value parsed(std::string_view text)
{
    auto value = base::json::parse_value(text);
    EXPECT_TRUE(value.ok()) << text;
    return value ? *value : base::json::Value();
}

TEST(ReadMessageBox, TakesEachKindAndButtonSet)
{
    struct Case
    {
        std::string_view args;
        MessageKind kind;
        MessageButtons buttons;
    };
    // The last row leaves "buttons" out and expects ok: that key is optional, while the other
    // three are not.
    const Case cases[] = {
        {R"({"message":"m","title":"t","kind":"info","buttons":"ok"})", MessageKind::info,
         MessageButtons::ok},
        {R"({"message":"m","title":"t","kind":"warning","buttons":"ok_cancel"})", MessageKind::warning,
         MessageButtons::ok_cancel},
        {R"({"message":"m","title":"t","kind":"error","buttons":"save_dont_save_cancel"})",
         MessageKind::error, MessageButtons::save_dont_save_cancel},
        {R"({"message":"m","title":"t","kind":"info"})", MessageKind::info, MessageButtons::ok},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.args);
        const auto box = bridge::services::read_message_box(parsed(row.args));
        ASSERT_TRUE(box.ok()) << box.error().message;
        EXPECT_EQ(box->message, "m");
        EXPECT_EQ(box->title, "t");
        EXPECT_EQ(box->kind, row.kind);
        EXPECT_EQ(box->buttons, row.buttons);
    }
}

TEST(ReadMessageBox, RefusesMalformedRequests)
{
    // Null and an array stand for arguments that are no object; the later rows drop, mistype or
    // misspell one key at a time. "INFO" is refused, so a kind has to match in case too.
    for (const std::string_view args : {
             R"(null)",
             R"([])",
             R"({"title":"t","kind":"info"})",
             R"({"message":5,"title":"t","kind":"info"})",
             R"({"message":"m","kind":"info"})",
             R"({"message":"m","title":"t"})",
             R"({"message":"m","title":"t","kind":"question"})",
             R"({"message":"m","title":"t","kind":"INFO"})",
             R"({"message":"m","title":"t","kind":"info","buttons":"yes_no"})",
             R"({"message":"m","title":"t","kind":"info","buttons":3})",
         })
    {
        SCOPED_TRACE(args);
        const auto box = bridge::services::read_message_box(parsed(args));
        ASSERT_FALSE(box.ok());
        EXPECT_EQ(box.error().message,
                  "a message box takes a \"message\" and a \"title\" as texts, a \"kind\" of \"info\", "
                  "\"warning\" or \"error\" and \"buttons\" of \"ok\", \"ok_cancel\" or "
                  "\"save_dont_save_cancel\"");
    }
}

TEST(MessageAnswer, NamesAsThePageReadsThemAndClosingCancelsUnlessOnlyOk)
{
    EXPECT_EQ(bridge::services::answer_name(MessageAnswer::ok), "ok");
    EXPECT_EQ(bridge::services::answer_name(MessageAnswer::cancel), "cancel");
    EXPECT_EQ(bridge::services::answer_name(MessageAnswer::save), "save");
    EXPECT_EQ(bridge::services::answer_name(MessageAnswer::dont_save), "dont_save");
    EXPECT_EQ(bridge::services::closed_answer(MessageButtons::ok), MessageAnswer::ok);
    // Where the box has a cancel button, closing it counts as cancel and never comes back as save
    // or dont_save.
    EXPECT_EQ(bridge::services::closed_answer(MessageButtons::ok_cancel), MessageAnswer::cancel);
    EXPECT_EQ(bridge::services::closed_answer(MessageButtons::save_dont_save_cancel), MessageAnswer::cancel);
}

} // namespace services_message_box_test
