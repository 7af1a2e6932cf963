/*
 * Floods the log queue from several threads while the writer is held still, then checks that
 * loggers were not blocked and that what was lost is whole lines and counted. The hook before the
 * writer's first batch waits until the logging threads have been joined, so the queue has to fill
 * up and drop the rest. After that the writer is let go, the guard is released, and the file is
 * read line by line to check its count, shape and order.
 */
#include "bridge/src/logging/writer.h"

#include "bridge/src/logging/set_up.h"
#include "bridge/tests/logging/fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <thread>

namespace logging_writer_test
{

namespace fs = std::filesystem;

// Four threads with 60,000 lines each log 240,000 lines.
constexpr int threads = 4;
constexpr int lines_per_thread = 60'000; // together far more than the queue holds

// "<time>  INFO bridge::writer_test: line thread=<t> seq=<n>" gives t and n; a line cut short or run
// together with another gives nothing.
std::optional<std::pair<int, int>> read_line(std::string_view line)
{
    constexpr std::string_view middle = "  INFO bridge::writer_test: line thread=";
    // The time stamp takes 32 characters. The length is checked first because substr throws when
    // it starts past the end.
    if (line.size() < 32 || line.substr(32, middle.size()) != middle)
        return std::nullopt;
    line.remove_prefix(32 + middle.size());
    int thread = 0;
    int seq = 0;
    auto [after_thread, thread_error] = std::from_chars(line.data(), line.data() + line.size(), thread);
    std::string_view rest(after_thread, static_cast<std::size_t>(line.data() + line.size() - after_thread));
    if (thread_error != std::errc() || !rest.starts_with(" seq="))
        return std::nullopt;
    // Skips the five characters of " seq=".
    rest.remove_prefix(5);
    auto [end, seq_error] = std::from_chars(rest.data(), rest.data() + rest.size(), seq);
    // The number must reach the end of the line. In "seq=17<time>" parsing stops after 17 with
    // text left over, so two lines run together are rejected.
    if (seq_error != std::errc() || end != rest.data() + rest.size())
        return std::nullopt;
    return std::pair(thread, seq);
}

TEST(LogWriter, ThreadsNeverWaitForAPausedWriterAndLoseOnlyWholeLines)
{
    bridge_test::ScopedEnvironment zone{{"TZ", "UTC0"}};
    bridge_test::TempFolder temp("writer");
    std::FILE* null_output = std::fopen("/dev/null", "w");
    ASSERT_NE(null_output, nullptr);

    // The writer takes nothing until every thread has logged all its lines: only the queue holds them.
    auto logged = std::make_shared<std::atomic<bool>>(false);
    auto waited_out = std::make_shared<std::atomic<bool>>(false);
    bridge::logging::LoggingOptions options;
    options.standard_output = null_output;
    // Only the first batch waits, as "first" is then cleared in the hook's own state. The limit of
    // 60 seconds turns a blocked logger into a failed check, where the two sides would otherwise
    // wait for each other without end.
    options.before_writer_batch = [logged, waited_out, first = true]() mutable
    {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (first && !logged->load())
        {
            if (std::chrono::steady_clock::now() > give_up)
            {
                waited_out->store(true); // a logging thread must be blocked
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        first = false;
    };
    bridge::logging::LogEnvironment environment;
    environment.no_color = "1";
    bridge::logging::LogGuard guard = bridge::logging::set_up_logging(temp.path(), environment, options);

    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; ++t)
        loggers.emplace_back(
            [t]
            {
                for (int seq = 0; seq < lines_per_thread; ++seq)
                    base::log::info("bridge::writer_test", "line", {{"thread", t}, {"seq", seq}});
            });
    for (std::thread& logger : loggers)
        logger.join();
    logged->store(true);
    const fs::path file = *guard.log_file();
    // Read after the joins, so no thread is still adding to the count.
    const std::uint64_t dropped = guard.dropped_lines();
    guard.release();
    // The stream may be closed only after release, since the writer writes to it until then.
    std::fclose(null_output);
    EXPECT_FALSE(waited_out->load());

    const std::string text = bridge_test::read_file(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines = bridge_test::split_lines(text);
    // Nothing left the queue while the threads logged, so exactly its capacity reaches the file.
    // The remainder of the 240,000 must be the dropped count.
    EXPECT_EQ(lines.size(), bridge::logging::LogWriter::capacity);
    EXPECT_EQ(lines.size() + dropped, std::size_t{threads} * lines_per_thread);
    // Numbering starts at 0, so -1 lets a thread's first line pass.
    int last_seq[threads] = {-1, -1, -1, -1};
    std::size_t bad_lines = 0;
    std::size_t out_of_order = 0;
    for (const std::string& line : lines)
    {
        std::optional<std::pair<int, int>> read = read_line(line);
        if (!read || read->first < 0 || read->first >= threads)
        {
            ++bad_lines;
            continue;
        }
        // Gaps are allowed, since lines may be dropped. A repeated or smaller number within one
        // thread is counted as an error.
        if (read->second <= last_seq[read->first])
            ++out_of_order;
        last_seq[read->first] = read->second;
    }
    EXPECT_EQ(bad_lines, 0u);
    EXPECT_EQ(out_of_order, 0u);
}

} // namespace logging_writer_test
