// The demo played as a user plays it: the program's own run and set-up with the real back end and audio host
// open the demo folder under a fixture page, which renames the project and reads it back, then activates it
// and triggers its stack; the sound server's sink then sounds, and process snapshots reach the page.

#include "backend/tests/support/temp_dir.h"
#include "bridge/tests/smoke/launch.h"
#include "parvo/tests/host/pulse_recording.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace smoke_play_smoke_test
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

TEST(PlaySmoke, TheDemoSoundsAndItsSnapshotsReachThePage)
{
    std::string why_not;
    const char* sink = parvo_test::pulse_sink(why_not);
    if (sink == nullptr)
        GTEST_SKIP() << why_not;
    backend_test::TempDir home;
    const fs::path demo = home.path() / "demo-project.corvane";
    {
        Launch writer(bridge_smoke::program_from("VESSIK_DEMO_WRITER"), {demo.string()}, home.path());
        ASSERT_TRUE(writer.started());
        const std::optional<int> status = writer.stop(0, std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }

    const std::string recording = (home.path() / "sink.f32").string();
    auto recorder = std::make_unique<parvo_test::Recorder>(sink, recording, recording_rate);
    ASSERT_TRUE(recorder->started());
    Launch launch(bridge_smoke::program_from("VESSIK_PLAY_APP"), {demo.string()}, home.path());
    ASSERT_TRUE(launch.started());
    const bool done = launch.await(
        [&]
        {
            const std::vector<std::string> lines = reports(launch);
            return !lines.empty() && lines.back() == "done";
        });
    const std::optional<int> status = launch.stop(SIGTERM);
    recorder.reset();
    EXPECT_EQ(launch.reap_the_rest(), std::vector<pid_t>{});
    ASSERT_TRUE(done) << launch.standard_output();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

    const std::vector<std::string> lines = reports(launch);
    ASSERT_GE(lines.size(), 5u) << launch.standard_output();
    EXPECT_EQ(lines[0], "round trip ok ok Played");
    EXPECT_EQ(lines[1], "activated ok");
    EXPECT_TRUE(lines[2].starts_with("triggered {\"status\":\"ok\"")) << lines[2];
    ASSERT_TRUE(lines[3].starts_with("snapshots ")) << lines[3];
    EXPECT_GT(std::stoi(lines[3].substr(10)), 0);

    // The stack's sine and phrase: well over a tenth of a second of sound without a gap.
    const auto [begin, end] =
        parvo_test::longest_sounding(parvo_test::read_floats(recording), recording_rate);
    EXPECT_GT(end - begin, recording_rate / 10);
}

} // namespace smoke_play_smoke_test
