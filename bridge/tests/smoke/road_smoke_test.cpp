// A new user's first road through the real program: Save keeps the project in the folder it was opened from,
// a second project window takes the audio engine and sounds (while the first is open, and after the first
// closed and released it), and the example list offers the demo project laid out beside the program.

#include "backend/tests/support/temp_dir.h"
#include "bridge/tests/smoke/launch.h"
#include "parvo/tests/host/pulse_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

namespace smoke_road_smoke_test
{

namespace fs = std::filesystem;
using bridge_smoke::Launch;
using bridge_smoke::lines_with;

constexpr std::uint32_t recording_rate = 48000;

// The page's reports, in order, without their prefix.
std::vector<std::string> reports(const Launch& launch)
{
    std::vector<std::string> lines;
    for (const std::string& line : lines_with(launch.standard_output(), "smoke: "))
        lines.push_back(line.substr(line.find("smoke: ") + 7));
    return lines;
}

bool reported(const Launch& launch, const std::string& text)
{
    const std::vector<std::string> lines = reports(launch);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

void write_demo(const fs::path& folder, const fs::path& home)
{
    Launch writer(bridge_smoke::program_from("VESSIK_DEMO_WRITER"), {folder.string()}, home);
    ASSERT_TRUE(writer.started());
    const std::optional<int> status = writer.stop(0, std::chrono::seconds(60));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// Chooses the playing application's page for the launches of one test.
class ScopedPage
{
public:
    explicit ScopedPage(const char* page) { ::setenv("VESSIK_SMOKE_PAGE", page, 1); }
    ~ScopedPage() { ::unsetenv("VESSIK_SMOKE_PAGE"); }
    ScopedPage(const ScopedPage&) = delete;
    ScopedPage& operator=(const ScopedPage&) = delete;
};

// Ends the program with SIGTERM: a clean exit, nothing left running.
void stop_cleanly(Launch& launch)
{
    const std::optional<int> status = launch.stop(SIGTERM);
    ASSERT_TRUE(status.has_value()) << "the program did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(launch.reap_the_rest(), std::vector<pid_t>{});
}

// A folder opened under a name without the project extension (as the demo's folder once was) is saved where
// it is by Ctrl+S in the real page: nothing appears beside it under another name, and it opens again.
TEST(RoadSmoke, ControlSSavesIntoTheOpenedFolder)
{
    backend_test::TempDir home;
    const fs::path demo = home.path() / "demo-project";
    ASSERT_NO_FATAL_FAILURE(write_demo(demo, home.path()));
    const fs::path program = bridge_smoke::program_from("VESSIK_PROGRAM");
    {
        Launch launch(program, {demo.string()}, home.path());
        ASSERT_TRUE(launch.started());
        ASSERT_TRUE(launch.await([&] { return !bridge_smoke::window_titles(launch.pid()).empty(); }));
        // The menu bar that carries the accelerator is built once the page has loaded: pressed again each
        // second until a save is logged.
        bool done = false;
        for (int attempt = 0; attempt < 60 && !done; ++attempt)
        {
            bridge_smoke::press_control_key(launch.pid(), "s");
            done = launch.await([&] { return !lines_with(launch.log_text(), "Saved project to").empty(); },
                                std::chrono::seconds(1));
        }
        const std::string saved = "Saved project to '" + demo.string() + "'";
        ASSERT_TRUE(done) << launch.standard_output();
        EXPECT_EQ(lines_with(launch.log_text(), "Saved project to"), lines_with(launch.log_text(), saved));
        stop_cleanly(launch);
    }
    EXPECT_FALSE(fs::exists(home.path() / "demo-project.corvane"));
    Launch again(program, {demo.string()}, home.path());
    ASSERT_TRUE(again.started());
    // Its window is the demo's, named after its document, and no new project stands in for it.
    ASSERT_TRUE(again.await([&] { return !bridge_smoke::window_titles(again.pid()).empty(); }));
    const std::vector<std::string> titles = bridge_smoke::window_titles(again.pid());
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NE(titles[0].find("Demo"), std::string::npos) << titles[0];
    stop_cleanly(again);
}

// A second window plays its imported clip: while the first window's project plays (activating it takes the
// engine over), and after the first window closed and released the engine.
TEST(RoadSmoke, ASecondWindowPlaysItsImportedClip)
{
    std::string why_not;
    const char* sink = parvo_test::pulse_sink(why_not);
    if (sink == nullptr)
        GTEST_SKIP() << why_not;
    for (const char* mode : {"while_open", "after_close"})
    {
        SCOPED_TRACE(mode);
        backend_test::TempDir home;
        ASSERT_NO_FATAL_FAILURE(write_demo(home.path() / "first.corvane", home.path()));
        ASSERT_NO_FATAL_FAILURE(write_demo(home.path() / "second.corvane", home.path()));
        const std::string recording = (home.path() / "sink.f32").string();
        auto recorder = std::make_unique<parvo_test::Recorder>(sink, recording, recording_rate);
        ASSERT_TRUE(recorder->started());
        ScopedPage page(mode);
        Launch launch(bridge_smoke::program_from("VESSIK_PLAY_APP"),
                      {(home.path() / "first.corvane").string(), (home.path() / "second.corvane").string()},
                      home.path());
        ASSERT_TRUE(launch.started());
        const bool done = launch.await([&] { return reported(launch, "done"); });
        const std::optional<int> status = launch.stop(SIGTERM);
        // The recorder is a child of this process too: stopped before the rest is reaped.
        recorder.reset();
        EXPECT_EQ(launch.reap_the_rest(), std::vector<pid_t>{});
        ASSERT_TRUE(done) << launch.standard_output();
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

        const bool after_close = std::string(mode) == "after_close";
        std::vector<std::string> expected = {
            "first activated ok", after_close ? "engine released true" : "second saw the first play true"};
        expected.insert(expected.end(), {"second activated ok true", "triggered ok"});
        std::vector<std::string> lines = reports(launch);
        ASSERT_EQ(lines.size(), expected.size() + 2) << launch.standard_output();
        EXPECT_GT(std::stoi(lines[lines.size() - 2].substr(10)), 0) << lines[lines.size() - 2];
        lines.resize(expected.size());
        // The first window's report comes in its own time: only the second's are in order.
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        // The program's log says why an activation left the engine without the project.
        EXPECT_EQ(lines, expected) << launch.log_text();

        if (after_close)
        {
            // The first window's project was released when it closed, before the second's was activated.
            const std::string log = launch.log_text();
            const std::size_t released = log.find("Releasing AudioEngine from project");
            ASSERT_NE(released, std::string::npos) << log;
            EXPECT_LT(released, log.rfind("Activating AudioEngine for project")) << log;
        }

        const auto [begin, end] =
            parvo_test::longest_sounding(parvo_test::read_floats(recording), recording_rate);
        EXPECT_GT(end - begin, recording_rate / 10);
    }
}

// The example list answers with the demo project that the build laid out beside the program, and nothing
// warns of a missing resources folder.
TEST(RoadSmoke, TheExampleListOffersTheDemoProject)
{
    backend_test::TempDir home;
    ScopedPage page("examples");
    Launch launch(bridge_smoke::program_from("VESSIK_PLAY_APP"), {}, home.path());
    ASSERT_TRUE(launch.started());
    ASSERT_TRUE(launch.await([&] { return reported(launch, "done"); })) << launch.standard_output();
    stop_cleanly(launch);
    const std::vector<std::string> lines = reports(launch);
    ASSERT_EQ(lines.size(), 3u) << launch.standard_output();
    EXPECT_EQ(lines[0], "examples ok Demo");
    const fs::path example = lines[1].substr(std::string("example path ").size());
    EXPECT_EQ(example.filename(), "Demo.corvane");
    EXPECT_TRUE(fs::is_regular_file(example / "document.json")) << example;
    EXPECT_TRUE(lines_with(launch.log_text(), "Could not find the resources folder").empty());
}

} // namespace smoke_road_smoke_test
