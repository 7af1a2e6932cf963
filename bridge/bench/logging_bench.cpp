// Cost of one log line through the installed sink (time stamp, filter, standard output, the file's queue)
// against fprintf of the same line, four threads at once. Reports the lines the file's queue dropped.

#include "bridge/src/logging/set_up.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace logging_bench
{

namespace fs = std::filesystem;

constexpr const char* target = "bridge::bench";
constexpr const char* message = "a line of a usual length";

FILE* null_file = nullptr;

void open_null(const benchmark::State&)
{
    null_file = std::fopen("/dev/null", "w");
}

void close_null(const benchmark::State&)
{
    std::fclose(null_file);
}

void BM_log_line_baseline(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state)
    {
        std::fprintf(null_file, "%s %5s %s: %s n=%d name=%s\n", "2025-03-03T14:05:09.120034+01:00", "INFO",
                     target, message, n++, "value");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_log_line_baseline)->Threads(4)->Setup(open_null)->Teardown(close_null)->UseRealTime();

struct Installed
{
    fs::path folder;
    std::FILE* null_output;
    bridge::logging::LogGuard guard;
};
std::unique_ptr<Installed> installed;

void set_up(const benchmark::State&)
{
    std::string pattern = (fs::temp_directory_path() / "vessik-logging-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    std::FILE* null_output = std::fopen("/dev/null", "w");
    bridge::logging::LoggingOptions options;
    options.standard_output = null_output;
    installed.reset(new Installed{
        pattern, null_output,
        bridge::logging::set_up_logging(fs::path(pattern), bridge::logging::LogEnvironment{}, options)});
}

void tear_down(const benchmark::State&)
{
    installed->guard.release();
    std::fclose(installed->null_output);
    std::error_code ignored;
    fs::remove_all(installed->folder, ignored);
    installed.reset();
}

void BM_log_line(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state)
        base::log::info(target, message, {{"n", n++}, {"name", "value"}});
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
    {
        // Every thread has left its loop: what is queued is all there will be.
        base::log::flush();
        state.counters["dropped"] = static_cast<double>(installed->guard.dropped_lines());
    }
}
BENCHMARK(BM_log_line)->Threads(4)->Setup(set_up)->Teardown(tear_down)->UseRealTime();

} // namespace logging_bench
