// Project window operations on a real application: a created window with its title, address and context-menu
// script, retitled, raised and destroyed by label, each doing nothing for a label without a window, and the
// destroy logging whether the window was still there. Posting from another thread runs on the loop.

#include "bridge/src/windows/project_window_operations.h"

#include "backend/tests/support/log_sinks.h"
#include "bridge/tests/window/support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace window_project_windows_test
{

using bridge::windows::CreateProjectWindow;
using bridge::windows::DestroyRemovedProjectWindow;
using bridge::windows::RaiseProjectWindow;
using bridge::windows::RetitleProjectWindow;
using bridge::windows::run_window_operation;
using bridge_window_tests::evaluate;
using bridge_window_tests::run_until;
using bridge_window_tests::WindowTest;

std::vector<std::string> lines_of(const backend_test::RecordingSink& sink)
{
    std::vector<std::string> lines;
    for (const backend_test::LoggedRecord& record : sink.records())
        if (record.target == "bridge::windows")
            lines.push_back(std::string(base::log::level_name(record.level)) + " " + record.message);
    return lines;
}

TEST_F(WindowTest, ProjectWindowOperationsActOnTheWindowWithTheirLabel)
{
    backend_test::RecordingSink sink;
    const backend_test::ScopedSink installed(sink);
    run_window_operation(*app_, {CreateProjectWindow{"song", "/index.html", "Song \u2014 Edited"}});
    std::optional<bridge::platform::Window> song = app_->window("song");
    ASSERT_TRUE(song);
    EXPECT_EQ(song->title(), "Song \u2014 Edited");
    EXPECT_EQ(evaluate(*song, "location.pathname").value(), R"("/index.html")");
    // The page's own menu opens instead of the web view's.
    EXPECT_EQ(evaluate(*song, "(() => { const e = new MouseEvent('contextmenu', {cancelable: true}); "
                              "window.dispatchEvent(e); return e.defaultPrevented; })()")
                  .value(),
              "true");

    run_window_operation(*app_, {RetitleProjectWindow{"song", "Song"}});
    run_window_operation(*app_, {RetitleProjectWindow{"other", "Other"}});
    EXPECT_EQ(song->title(), "Song");
    EXPECT_FALSE(app_->window("other"));

    bridge::platform::Window demo = open("demo");
    demo.present();
    ASSERT_TRUE(run_until([&] { return demo.is_focused(); }));
    run_window_operation(*app_, {RaiseProjectWindow{"song"}});
    run_window_operation(*app_, {RaiseProjectWindow{"other"}});
    ASSERT_TRUE(run_until([&] { return song->is_focused(); }));

    run_window_operation(*app_, {DestroyRemovedProjectWindow{"song"}});
    EXPECT_FALSE(song->alive());
    run_window_operation(*app_, {DestroyRemovedProjectWindow{"song"}});
    EXPECT_EQ(lines_of(sink),
              (std::vector<std::string>{"INFO Destroying the window of removed project song",
                                        "INFO The window of removed project song was already gone"}));
}

TEST_F(WindowTest, PostedProjectWindowOperationsRunOnTheLoop)
{
    const bridge::windows::AppWindowOperations operations(*app_);
    std::thread poster(
        [&]
        {
            EXPECT_TRUE(operations.post({CreateProjectWindow{"song", "/index.html", "Song"}}).ok());
            EXPECT_TRUE(operations.post({RetitleProjectWindow{"song", "Night"}}).ok());
        });
    poster.join();
    ASSERT_TRUE(run_until([&] { return app_->window("song") && app_->window("song")->title() == "Night"; }));
}

} // namespace window_project_windows_test
