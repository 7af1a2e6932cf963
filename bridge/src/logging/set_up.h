#pragma once
// Setting logging up once per process: the log folder and its old files, this run's log file and its writer,
// the filter, and the sink that every library's log calls reach. Set-up thread (the main thread at start-up).

#include "base/src/result.h"
#include "bridge/src/logging/environment.h"
#include "bridge/src/logging/folder.h"
#include "bridge/src/logging/sink.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace bridge::logging
{

class LogWriter;

struct LoggingOptions
{
    ErrorHook on_error;
    std::FILE* standard_output = stdout;
    std::FILE* standard_error = stderr;
    // For tests: how an old log file is deleted, and a pause the writer takes before each batch.
    RemoveFile remove_file = logging::remove_file;
    std::function<void()> before_writer_batch;
};

// Owns the installed sink and the log file's writer. Releasing it (or dropping it) puts the stderr sink back,
// then asks the writer to write what is queued and end, waiting a bounded time for it, and writes out
// standard output's buffer.
class LogGuard
{
public:
    LogGuard(std::unique_ptr<LogSink> sink, std::unique_ptr<LogWriter> writer,
             std::optional<std::filesystem::path> file, std::FILE* standard_output);
    LogGuard(LogGuard&& other) noexcept;
    LogGuard& operator=(LogGuard&& other) noexcept;
    ~LogGuard();

    void release() noexcept;

    // This run's log file, when one is written.
    const std::optional<std::filesystem::path>& log_file() const { return file_; }
    // Lines the file lost to a full queue.
    std::uint64_t dropped_lines() const noexcept;

private:
    std::unique_ptr<LogSink> sink_;
    std::unique_ptr<LogWriter> writer_;
    std::optional<std::filesystem::path> file_;
    std::FILE* standard_output_ = nullptr;
    bool released_ = false;
};

// Sets logging up in `folder` (log_folder's answer) and installs it for the whole process; never fails: what
// keeps the log file from being written becomes a warning on standard output, logged once logging is up.
// Setting up again while a guard is held stops the program.
LogGuard set_up_logging(base::Result<std::filesystem::path> folder, const LogEnvironment& environment,
                        LoggingOptions options = {});

} // namespace bridge::logging
