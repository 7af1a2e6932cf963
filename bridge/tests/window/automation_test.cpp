/*
 * Drives the automation hooks the way a page does: a script posts a request to a native message
 * handler, and the answer comes back through a function the page defines. The tests compare a
 * window opened without the mode, where the handler is absent, with windows opened after it is set
 * up. With it on, a page can list windows, queue answers for message boxes and read back a record
 * of the boxes shown. Queued answers are used up in order, one for each box, so the order in which
 * boxes are shown decides which answer each gets.
 */
#include "base/src/json/value.h"
#include "bridge/src/automation/automation.h"
#include "bridge/src/platform/page_message.h"
#include "bridge/src/services/message_box.h"
#include "bridge/src/services/page_services.h"
#include "bridge/tests/window/native_gtk.h"
#include "bridge/tests/window/support.h"

#include <gtest/gtest.h>

#include <optional>

namespace window_automation_test
{

using bridge::platform::Window;
using bridge::services::MessageAnswer;
using bridge::services::MessageButtons;
using bridge::services::MessageKind;
using bridge_window_tests::evaluate;
using bridge_window_tests::native_window;
using bridge_window_tests::run_until;
using bridge_window_tests::WindowTest;

// Calls a hook from the page as the smoke set does and returns "ok " or "error " and the answer's JSON.
std::string call_hook(Window& window, const std::string& op, const std::string& args)
{
    // `op` is quoted as a JSON string, but `args` is pasted in as a JavaScript expression, so
    // callers may write `{answers: [1]}` with bare keys. The answer arrives later, so the script
    // only stores it in a window property for the polling below to find.
    const auto posted =
        evaluate(window, R"js(
      window.__vessikTestResult = null;
      window.__vessikTestAnswer = (id, ok, json) => { window.__vessikTestResult = (ok ? "ok " : "error ") + json; };
      try {
        window.webkit.messageHandlers.vessik_test.postMessage(JSON.stringify({ id: 1, op: )js" +
                             bridge::platform::json_string(op) + ", args: " + args + R"js( }));
        "posted";
      } catch (error) {
        window.__vessikTestResult = "unreachable " + String(error);
        "unreachable";
      })js");
    std::string result;
    run_until(
        [&]
        {
            auto value = evaluate(window, "window.__vessikTestResult");
            if (!value)
                return false;
            // `evaluate` gives the value as JSON text. Until the hook answers that is `null`,
            // which is not a string, so `result` stays empty and the polling goes on.
            auto text = base::json::parse_value(*value);
            if (text && text->kind() == base::json::Value::Kind::string)
                result = text->as_string();
            return !result.empty();
        },
        10);
    // "no answer" means that the script itself could not be evaluated. A hook that stays silent
    // for the whole wait gives an empty text instead.
    return posted ? result : "no answer";
}

TEST_F(WindowTest, WithoutTheModeThereAreNoHooksAndNoSessions)
{
    Window window = open("main");
    EXPECT_EQ(evaluate(window, "typeof window.webkit.messageHandlers.vessik_test").value(), "\"undefined\"");
    // Without the handler, the script's `postMessage` call throws and its catch branch stores the
    // text. `rfind` at position 0 tests only the prefix, as the rest is the engine's own error
    // text.
    EXPECT_EQ(call_hook(window, "windows", "null").rfind("unreachable ", 0), 0u);
    EXPECT_FALSE(
        webkit_web_context_is_automation_allowed(webkit_web_view_get_context(native_window("main").view)));
}

TEST(AutomationMode, IsOnOnlyForOne)
{
    // The match is exact: neither a trailing space nor a leading zero is accepted, and words such
    // as `true` do not count.
    for (const char* value : {"0", "", "true", "yes", "1 ", "01"})
        EXPECT_FALSE(bridge::automation::requested(value)) << value;
    EXPECT_FALSE(bridge::automation::requested(nullptr));
    EXPECT_TRUE(bridge::automation::requested("1"));
}

class AutomationTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The base set-up may leave no application, hence the check. The hooks are set up here,
        // before a test body opens its first window, so that the window is created with them.
        if (app_ != nullptr)
            bridge::automation::set_up_automation(*app_, {});
    }
};

TEST_F(AutomationTest, HooksListWindowsAndAnswerDialogsFromTheQueue)
{
    Window window = open("main");
    EXPECT_EQ(evaluate(window, "typeof window.webkit.messageHandlers.vessik_test").value(), "\"object\"");
    EXPECT_TRUE(
        webkit_web_context_is_automation_allowed(webkit_web_view_get_context(native_window("main").view)));
    // Whether the window has the focus depends on the desktop running the tests, so the expected
    // text takes it from the window instead of fixing it.
    EXPECT_EQ(call_hook(window, "windows", "null"),
              R"(ok [{"label":"main","title":"main","visible":true,"focused":)" +
                  std::string(window.is_focused() ? "true" : "false") + "}]");
    EXPECT_EQ(call_hook(window, "nonsense", "null"), R"(error "no test hook \"nonsense\"")");
    EXPECT_EQ(call_hook(window, "queue_answers", "{answers: [1]}"),
              R"(error "queuing answers takes \"answers\": a list of texts")");

    // Two answers are queued for the three boxes below: the first fits its box, the second names
    // no button of its box, and the third box finds the queue empty.
    ASSERT_EQ(call_hook(window, "queue_answers", R"({answers: ["Don't Save", "Maybe"]})"), "ok null");
    std::optional<MessageAnswer> first;
    std::optional<MessageAnswer> second;
    bridge::services::show_message_box(
        nullptr, {"Unsaved Changes", "Save?", MessageKind::warning, MessageButtons::save_dont_save_cancel},
        [&](MessageAnswer chosen) { first = chosen; });
    ASSERT_TRUE(run_until([&] { return first.has_value(); }, 10));
    EXPECT_EQ(*first, MessageAnswer::dont_save);
    // An answer that names no button of the box is used up and leaves the box open; so does an empty queue.
    bridge::services::show_message_box(nullptr,
                                       {"Problem", "It broke.", MessageKind::error, MessageButtons::ok},
                                       [&](MessageAnswer chosen) { second = chosen; });
    bridge::services::show_message_box(nullptr,
                                       {"Another", "Again.", MessageKind::info, MessageButtons::ok_cancel},
                                       [&](MessageAnswer chosen) { second = chosen; });
    // Here the timeout is the expected outcome: neither open box may answer during the full
    // second. Both callbacks write `second`, so one check covers both.
    EXPECT_FALSE(run_until([&] { return second.has_value(); }, 1));
    // The record keeps all three boxes in the order shown. The unusable "Maybe" leaves a null
    // answer with a refusal text, the empty queue a null answer without one, and `queued` is empty
    // because "Maybe" was consumed.
    EXPECT_EQ(
        call_hook(window, "dialogs", "null"),
        std::string(
            "ok "
            R"({"shown":[)"
            R"({"type":"message","title":"Unsaved Changes","text":"Save?","kind":"warning","buttons":["Don't Save","Cancel","Save"],"answer":"Don't Save","refusal":""},)"
            R"({"type":"message","title":"Problem","text":"It broke.","kind":"error","buttons":["OK"],"answer":null,"refusal":"it has no button \"Maybe\""},)"
            R"({"type":"message","title":"Another","text":"Again.","kind":"info","buttons":["Cancel","OK"],"answer":null,"refusal":""}],)"
            R"("queued":[]})"));
    // The boxes left open go, answering as closed, so that no later test finds them.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data))
            gtk_widget_destroy(GTK_WIDGET(item->data));
    // Frees the list only; the windows in it belong to GTK.
    g_list_free(toplevels);
    EXPECT_EQ(second, MessageAnswer::cancel);
}

} // namespace window_automation_test
