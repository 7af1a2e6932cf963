#include "bridge/src/windows/menu_event.h"

#include "backend/tests/support/log_sinks.h"
#include "bridge/tests/support/recording_emitter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace windows_menu_event_test
{

using bridge::windows::deliver_menu_click;
using bridge::windows::FocusCandidate;
using bridge_test::EmittedEvent;
using bridge_test::RecordingEmitter;

// A window's answer to the focus query: focused, not focused, or a failed query.
enum class Answer
{
    focused,
    unfocused,
    fails,
};

TEST(DeliverMenuClick, GoesToTheFirstFocusedWindowOnly)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, Answer>> windows;
        std::optional<std::string> target;
        // How many windows were asked before the click went out.
        std::size_t asked;
    };
    const Case cases[] = {
        {"the focused one of two", {{"a", Answer::unfocused}, {"settings", Answer::focused}}, "settings", 2},
        {"none focused", {{"a", Answer::unfocused}, {"b", Answer::unfocused}}, std::nullopt, 2},
        {"a failed query is no", {{"a", Answer::fails}, {"b", Answer::focused}}, "b", 2},
        {"only failed queries", {{"a", Answer::fails}}, std::nullopt, 1},
        {"no window", {}, std::nullopt, 0},
        {"the first focused stops the asking", {{"a", Answer::focused}, {"b", Answer::focused}}, "a", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        std::vector<FocusCandidate> windows;
        for (const auto& [label, answer] : c.windows)
            windows.push_back({label,
                               [&asked, label, answer]() -> base::Result<bool>
                               {
                                   asked.push_back(label);
                                   if (answer == Answer::fails)
                                       return base::fail_message("no answer");
                                   return answer == Answer::focused;
                               }});
        RecordingEmitter emitter;
        deliver_menu_click(windows, emitter, "12");
        std::vector<EmittedEvent> expected;
        if (c.target)
            expected.push_back({*c.target, "menu_action", "\"12\""});
        EXPECT_EQ(emitter.events(), expected);
        EXPECT_EQ(asked.size(), c.asked);
    }
}

TEST(DeliverMenuClick, SendsTheIdentifierAsAJsonString)
{
    RecordingEmitter emitter;
    const FocusCandidate window{"main", [] { return base::Result<bool>(true); }};
    deliver_menu_click({&window, 1}, emitter, "say \"hi\"\\");
    EXPECT_EQ(emitter.events(), (std::vector<EmittedEvent>{{"main", "menu_action", R"("say \"hi\"\\")"}}));
}

TEST(DeliverMenuClick, LogsAClickThatCannotBeDelivered)
{
    backend_test::RecordingSink sink;
    backend_test::ScopedSink installed(sink);
    RecordingEmitter emitter;
    emitter.refuse("the event loop has ended");
    const FocusCandidate window{"main", [] { return base::Result<bool>(true); }};
    deliver_menu_click({&window, 1}, emitter, "0");
    EXPECT_EQ(sink.records(),
              (std::vector<backend_test::LoggedRecord>{{base::log::Level::warn,
                                                        "bridge",
                                                        "could not deliver a menu click",
                                                        {{"error", "the event loop has ended"}}}}));
}

} // namespace windows_menu_event_test
