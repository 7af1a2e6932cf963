// The real program started as a user starts it, with empty user folders: it opens one project window whose
// page, script and style sheet come from the program itself, SIGTERM ends it cleanly, nothing of it stays
// running, and the log file holds every line the program printed, its state thread's last among them; with
// its standard output closed it runs and logs to its file all the same.

#include "backend/tests/support/temp_dir.h"
#include "bridge/tests/smoke/launch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace smoke_launch_smoke_test
{

namespace fs = std::filesystem;
using bridge_smoke::Launch;
using bridge_smoke::lines_with;

bool served(const std::string& log, const std::string& path_start, const std::string& path_end)
{
    for (const std::string& line : lines_with(log, "serving path=" + path_start))
        if (line.find(path_end + " status=200") != std::string::npos)
            return true;
    return false;
}

// The page and the two files it loads first, each answered from the program's own table.
bool page_loaded(const Launch& launch)
{
    const std::string log = launch.log_text();
    return served(log, "/project/", "") && served(log, "/assets/index-", ".js") &&
           served(log, "/assets/index-", ".css");
}

// Ends the program with SIGTERM and checks what it leaves: status 0, no process, no warning, and a log file
// that holds all the lines it printed.
void stop_cleanly(Launch& launch)
{
    const std::optional<int> status = launch.stop(SIGTERM);
    ASSERT_TRUE(status.has_value()) << "the program did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(launch.reap_the_rest(), std::vector<pid_t>{});
    const std::string printed = launch.standard_output();
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(launch.log_text(), printed);
    // A clean run and exit has nothing to warn of: projects closed on the way out tell no window.
    EXPECT_EQ(lines_with(printed, " WARN "), std::vector<std::string>{});
}

class LaunchSmoke : public ::testing::Test
{
protected:
    backend_test::TempDir home_;
    fs::path program_ = bridge_smoke::program_from("VESSIK_PROGRAM");
};

TEST_F(LaunchSmoke, WithoutAFolderOpensOneNewProjectAndEndsCleanlyOnSigterm)
{
    Launch launch(program_, {}, home_.path());
    ASSERT_TRUE(launch.started());
    ASSERT_TRUE(launch.await([&] { return page_loaded(launch); })) << launch.standard_output();
    EXPECT_EQ(lines_with(launch.log_text(), "serving path=/project/").size(), 1u);
    EXPECT_EQ(lines_with(launch.log_text(), "Inserted project").size(), 1u);
    EXPECT_EQ(bridge_smoke::window_titles(launch.pid()).size(), 1u);
    stop_cleanly(launch);
}

TEST_F(LaunchSmoke, AClosedStandardOutputNeitherEndsTheProgramNorItsLogFile)
{
    Launch launch(program_, {}, home_.path(), Launch::Output::closed_pipe);
    ASSERT_TRUE(launch.started());
    ASSERT_TRUE(launch.await([&] { return page_loaded(launch); })) << launch.log_text();
    const std::optional<int> status = launch.stop(SIGTERM);
    ASSERT_TRUE(status.has_value()) << "the program did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(launch.reap_the_rest(), std::vector<pid_t>{});
    // Lines logged after the first failed write, up to the signal that ended it, still reach the file.
    EXPECT_EQ(lines_with(launch.log_text(), "Inserted project").size(), 1u);
    EXPECT_EQ(lines_with(launch.log_text(), "ending on a signal").size(), 1u) << launch.log_text();
}

TEST_F(LaunchSmoke, GivenTheDemoFolderOpensItAndNoNewProject)
{
    const fs::path demo = home_.path() / "demo-project.corvane";
    {
        Launch writer(bridge_smoke::program_from("VESSIK_DEMO_WRITER"), {demo.string()}, home_.path());
        ASSERT_TRUE(writer.started());
        const std::optional<int> status = writer.stop(0, std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    Launch launch(program_, {demo.string()}, home_.path());
    ASSERT_TRUE(launch.started());
    ASSERT_TRUE(launch.await([&] { return page_loaded(launch); })) << launch.standard_output();
    const std::string log = launch.log_text();
    EXPECT_EQ(lines_with(log, "serving path=/project/").size(), 1u);
    EXPECT_EQ(lines_with(log, "Inserted project").size(), 1u);
    // The window is the demo's, named after its document.
    const std::vector<std::string> titles = bridge_smoke::window_titles(launch.pid());
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NE(titles[0].find("Demo"), std::string::npos) << titles[0];
    stop_cleanly(launch);
}

} // namespace smoke_launch_smoke_test
