// The launch report against a local server: one POST with its header and compact body, each answer's log
// line, the time-out without a retry, install id problems that send nothing, and the thread that runs it.

#include "backend/src/telemetry/launch_report.h"

#include "backend/src/telemetry/http_client.h"
#include "backend/src/telemetry/install_id.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/telemetry/local_http_server.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace telemetry_launch_report_test
{

using namespace backend::telemetry;
using namespace std::chrono_literals;
using backend_test::file_bytes;
using backend_test::LocalHttpServer;
using backend_test::LoggedRecord;
using backend_test::put_file;
using backend_test::ReceivedRequest;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using backend_test::ScriptedAnswer;
using backend_test::TempDir;
using base::log::Level;

constexpr std::string_view target = "vessik::telemetry";
const std::string stored_id = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The records of the telemetry target, without fields (it logs none).
std::vector<std::pair<Level, std::string>> telemetry_lines(const RecordingSink& sink)
{
    std::vector<std::pair<Level, std::string>> lines;
    for (const LoggedRecord& record : sink.records())
        if (record.target == target)
            lines.emplace_back(record.level, record.message);
    return lines;
}

// Waits (up to a generous bound) for a line from another thread.
std::vector<std::pair<Level, std::string>> await_telemetry_line(const RecordingSink& sink)
{
    for (int tries = 0; tries < 3000 && telemetry_lines(sink).empty(); ++tries)
        std::this_thread::sleep_for(10ms);
    return telemetry_lines(sink);
}

ScriptedAnswer never_answering()
{
    ScriptedAnswer answer;
    answer.never_answer = true;
    return answer;
}

std::string endpoint_of(const LocalHttpServer& server)
{
    return *launch_endpoint(server.base_address());
}

TEST(LaunchEndpoint, AppendsThePath)
{
    EXPECT_EQ(launch_endpoint(""), std::nullopt);
    EXPECT_EQ(launch_endpoint("https://h.example"), "https://h.example/telemetry/launch.php");
    EXPECT_EQ(launch_endpoint("https://h.example/"), "https://h.example/telemetry/launch.php");
    EXPECT_EQ(launch_endpoint("https://h.example/v1"), "https://h.example/v1/telemetry/launch.php");
}

TEST(LaunchReportBody, IsCompactWithTheLowerCaseId)
{
    const auto id = base::json::parse_uuid("0F8FAD5BD9CB469FA16570867728950E");
    ASSERT_TRUE(id);
#if defined(__x86_64__)
    EXPECT_EQ(launch_report_body(*id),
              R"({"install_id":"0f8fad5b-d9cb-469f-a165-70867728950e","version":"0.22.0","os":"linux",)"
              R"("arch":"x86_64"})");
#else
    GTEST_SKIP() << "the exact body names x86_64";
#endif
}

TEST(LaunchReport, PostsOnceAndLogsSuccess)
{
    TempDir dir;
    RecordingSink sink;
    ScopedSink scoped(sink);
    LocalHttpServer server(ScriptedAnswer{});
    const std::filesystem::path folder = dir.path() / "config";

    // First start: the id is made, then the same id is reported again from the file.
    report_launch(folder, endpoint_of(server), 10s);
    const std::string id = file_bytes(install_id_path(folder));
    ASSERT_EQ(id.size(), 36u);
    report_launch(folder, endpoint_of(server), 10s);
    EXPECT_EQ(file_bytes(install_id_path(folder)), id);

    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(server.connections(), 2u);
    for (const ReceivedRequest& request : requests)
    {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/telemetry/launch.php");
        EXPECT_EQ(request.header("content-type"), "application/json");
        EXPECT_EQ(request.body, launch_report_body(*base::json::parse_uuid(id)));
        EXPECT_TRUE(
            request.body.starts_with(R"({"install_id":")" + id + R"(","version":"0.22.0","os":"linux")"))
            << request.body;
    }
    const std::vector<std::pair<Level, std::string>> expected(2, {Level::info, "Reported the launch"});
    EXPECT_EQ(telemetry_lines(sink), expected);
}

TEST(LaunchReport, ReportsTheStoredFormInLowerCase)
{
    TempDir dir;
    RecordingSink sink;
    ScopedSink scoped(sink);
    LocalHttpServer server(ScriptedAnswer{});
    const std::string stored = "0F8FAD5B-D9CB-469F-A165-70867728950E\n";
    put_file(install_id_path(dir.path()), stored);

    report_launch(dir.path(), endpoint_of(server), 10s);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].body.starts_with(R"({"install_id":")" + stored_id + "\""));
    EXPECT_EQ(file_bytes(install_id_path(dir.path())), stored);
}

TEST(LaunchReport, OtherStatusesAreRefusals)
{
    struct Case
    {
        ScriptedAnswer answer;
        std::string line;
    };
    const std::string long_body(100 * 1024, 'a');
    const Case cases[] = {
        {{200, "OK", "thanks"}, "Could not report the launch: the server answered 200 OK: thanks"},
        {{503, "Busy", "try later"},
         "Could not report the launch: the server answered 503 Service Unavailable: try later"},
        {{299, "Fine", "odd"},
         "Could not report the launch: the server answered 299 <unknown status code>: odd"},
        {{404, "Not Found", ""}, "Could not report the launch: the server answered 404 Not Found: "},
        // Bytes that are not UTF-8 are replaced; a body beyond the kept amount is cut.
        {{400, "Bad Request", "bad \xff byte"},
         "Could not report the launch: the server answered 400 Bad Request: bad \xef\xbf\xbd byte"},
        {{500, "Internal Server Error", long_body},
         "Could not report the launch: the server answered 500 Internal Server Error: " +
             long_body.substr(0, max_answer_body_bytes)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer.status);
        TempDir dir;
        RecordingSink sink;
        ScopedSink scoped(sink);
        LocalHttpServer server(c.answer);
        put_file(install_id_path(dir.path()), stored_id);

        report_launch(dir.path(), endpoint_of(server), 10s);
        EXPECT_EQ(server.connections(), 1u);
        const std::vector<std::pair<Level, std::string>> expected{{Level::warn, c.line}};
        EXPECT_EQ(telemetry_lines(sink), expected);
    }
}

TEST(LaunchReport, NoAnswerIsOneFailedAttempt)
{
    TempDir dir;
    put_file(install_id_path(dir.path()), stored_id);
    {
        SCOPED_TRACE("never answered");
        RecordingSink sink;
        ScopedSink scoped(sink);
        LocalHttpServer server(never_answering());
        // Long enough for a loaded machine's server thread to take the request before the report gives up.
        report_launch(dir.path(), endpoint_of(server), 2s);
        server.stop();
        EXPECT_EQ(server.connections(), 1u);
        EXPECT_EQ(server.requests().size(), 1u);
        const auto lines = telemetry_lines(sink);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, Level::warn);
        EXPECT_TRUE(lines[0].second.starts_with("Could not report the launch: Timeout was reached: "))
            << lines[0].second;
    }
    {
        SCOPED_TRACE("nothing listening");
        RecordingSink sink;
        ScopedSink scoped(sink);
        report_launch(
            dir.path(),
            *launch_endpoint("http://127.0.0.1:" + std::to_string(backend_test::unused_local_port())), 10s);
        const auto lines = telemetry_lines(sink);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, Level::warn);
        EXPECT_TRUE(lines[0].second.starts_with("Could not report the launch: Couldn't connect to server: "))
            << lines[0].second;
    }
    {
        SCOPED_TRACE("plain http to another host");
        RecordingSink sink;
        ScopedSink scoped(sink);
        // Refused before any name is looked up or connection made, so the unresolvable host never matters.
        report_launch(dir.path(), *launch_endpoint("http://vessik.invalid"), 10s);
        const auto lines = telemetry_lines(sink);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, Level::warn);
        EXPECT_TRUE(lines[0].second.starts_with("Could not report the launch: Unsupported protocol"))
            << lines[0].second;
    }
}

TEST(LaunchReport, InstallIdProblemsSendNothing)
{
    struct Case
    {
        std::string name;
        // The configuration folder, below the test's folder.
        std::string folder;
        // Makes what the test's folder holds.
        std::function<void(const std::filesystem::path& root)> prepare;
        // The error text, with {} where the install_id file's path goes.
        std::string error;
    };
    const auto file_holding = [](std::string bytes) {
        return [bytes](const std::filesystem::path& root)
        { put_file(root / "config" / "install_id", bytes); };
    };
    const Case cases[] = {
        {"no UUID", "config", file_holding("hello"), "`{}` does not hold an install id"},
        {"empty", "config", file_holding(""), "`{}` does not hold an install id"},
        {"more than a UUID", "config", file_holding(stored_id + " 2"), "`{}` does not hold an install id"},
        {"not UTF-8", "config", file_holding(stored_id + "\xff"),
         "could not read `{}`: stream did not contain valid UTF-8"},
        {"a folder in its place", "config",
         [](const auto& root) { std::filesystem::create_directories(root / "config" / "install_id"); },
         "could not read `{}`: not a regular file"},
        // Refused whoever runs the test, root too.
        {"path through a file", "file/config", [](const auto& root) { put_file(root / "file", "x"); },
         "could not read `{}`: Not a directory (os error 20)"},
        // The folder is a link to nowhere: the file is missing, and its folder cannot be made.
        {"folder not made", "config",
         [](const auto& root) { std::filesystem::create_directory_symlink(root / "gone", root / "config"); },
         "could not write `{}`: File exists (os error 17)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingSink sink;
        ScopedSink scoped(sink);
        LocalHttpServer server(ScriptedAnswer{});
        c.prepare(dir.path());
        const std::filesystem::path folder = dir.path() / c.folder;
        const std::filesystem::path file = install_id_path(folder);
        const std::string before = file_bytes(file);

        report_launch(folder, endpoint_of(server), 10s);
        server.stop();
        EXPECT_EQ(server.connections(), 0u);
        EXPECT_EQ(file_bytes(file), before);
        std::string error = c.error;
        error.replace(error.find("{}"), 2, file.string());
        const std::vector<std::pair<Level, std::string>> expected{
            {Level::warn, "Not reporting the launch: " + error}};
        EXPECT_EQ(telemetry_lines(sink), expected);
    }
}

TEST(LaunchReport, WithoutConfigFolderSendsNothing)
{
    RecordingSink sink;
    ScopedSink scoped(sink);
    LocalHttpServer server(ScriptedAnswer{});
    report_launch(std::nullopt, endpoint_of(server), 10s);
    server.stop();
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_TRUE(telemetry_lines(sink).empty());
}

TEST(SpawnLaunchTelemetry, WithoutEndpointStartsNothing)
{
    TempDir dir;
    RecordingSink sink;
    ScopedSink scoped(sink);
    EXPECT_FALSE(spawn_launch_telemetry(std::nullopt, 10s, dir.path()));
    EXPECT_EQ(file_bytes(install_id_path(dir.path())), "<none>");
    EXPECT_TRUE(telemetry_lines(sink).empty());
}

// The names of this process's threads as the system keeps them.
std::vector<std::string> thread_names()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.push_back(name);
    }
    return names;
}

TEST(SpawnLaunchTelemetry, ReportsOnANamedThreadOfItsOwn)
{
    TempDir dir;
    RecordingSink sink;
    ScopedSink scoped(sink);
    LocalHttpServer server(never_answering());

    ASSERT_TRUE(spawn_launch_telemetry(endpoint_of(server), 60s, dir.path()));
    // While the request waits for its answer, the thread is there under its shortened name.
    ASSERT_TRUE(server.wait_for_requests(1));
    const std::vector<std::string> names = thread_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "launch telemetr"), names.end());

    // The server goes away without answering: the thread logs that and ends.
    server.stop();
    const auto lines = await_telemetry_line(sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, Level::warn);
    EXPECT_TRUE(lines[0].second.starts_with("Could not report the launch: ")) << lines[0].second;
    EXPECT_EQ(server.connections(), 1u);
    EXPECT_EQ(file_bytes(install_id_path(dir.path())).size(), 36u);
}

} // namespace telemetry_launch_report_test
