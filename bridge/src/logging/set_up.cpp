// Set-up runs before any other thread of ours exists; release runs after they have all ended.

#include "bridge/src/logging/set_up.h"

#include "base/src/stop.h"
#include "bridge/src/logging/local_time.h"
#include "bridge/src/logging/messages.h"
#include "bridge/src/logging/writer.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace bridge::logging
{
namespace
{

// Only set-up and release touch it, on one thread; atomic so a misuse from another is still caught.
std::atomic<bool> logging_installed{false};

std::string not_writing(std::string_view reason)
{
    return std::string(messages::not_writing_a_log_file) + std::string(reason);
}

struct OpenedFile
{
    int fd;
    std::filesystem::path path;
};

// Steps up to opening this run's file; each failure adds its warning and ends the file's part of set-up.
std::optional<OpenedFile> open_log_file(const base::Result<std::filesystem::path>& folder,
                                        const LoggingOptions& options, std::vector<std::string>& warnings)
{
    if (!folder)
    {
        warnings.push_back(not_writing(folder.error().message));
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    // The folder is the user's alone, an existing one corrected too: its file names tell when they worked.
    if (!error)
        std::filesystem::permissions(*folder, std::filesystem::perms::owner_all, error);
    if (error)
    {
        warnings.push_back(not_writing(error.message()));
        return std::nullopt;
    }
    base::Result<std::vector<OldLogFile>> old_files = old_log_files(*folder);
    if (!old_files)
    {
        warnings.push_back(not_writing(old_files.error().message));
        return std::nullopt;
    }
    for (std::string& warning :
         delete_old_log_files(std::move(old_files).value(), kept_old_log_files, options.remove_file))
        warnings.push_back(std::move(warning));
    // A run started in the same second as an earlier one appends to its file. Only the user reads it: lines
    // name the user's projects and files.
    std::filesystem::path path = *folder / log_file_name(std::chrono::system_clock::now());
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        warnings.push_back(not_writing(std::system_category().message(errno)));
        return std::nullopt;
    }
    return OpenedFile{fd, std::move(path)};
}

} // namespace

LogGuard::LogGuard(std::unique_ptr<LogSink> sink, std::unique_ptr<LogWriter> writer,
                   std::optional<std::filesystem::path> file, std::FILE* standard_output)
    : sink_(std::move(sink)), writer_(std::move(writer)), file_(std::move(file)),
      standard_output_(standard_output)
{
}

LogGuard::LogGuard(LogGuard&& other) noexcept = default;

LogGuard& LogGuard::operator=(LogGuard&& other) noexcept
{
    if (this != &other)
    {
        release();
        sink_ = std::move(other.sink_);
        writer_ = std::move(other.writer_);
        file_ = std::move(other.file_);
        standard_output_ = other.standard_output_;
        released_ = other.released_;
    }
    return *this;
}

LogGuard::~LogGuard()
{
    release();
}

void LogGuard::release() noexcept
{
    if (!sink_ || released_)
        return;
    released_ = true;
    // The stderr sink first, so nothing more is queued while the writer drains. The sink itself lives on with
    // the guard, for a call that read it just before.
    base::log::set_sink(nullptr);
    if (writer_)
        writer_->stop();
    std::fflush(standard_output_);
    logging_installed.store(false, std::memory_order_relaxed);
}

std::uint64_t LogGuard::dropped_lines() const noexcept
{
    return writer_ ? writer_->dropped_lines() : 0;
}

LogGuard set_up_logging(base::Result<std::filesystem::path> folder, const LogEnvironment& environment,
                        LoggingOptions options)
{
    if (logging_installed.exchange(true, std::memory_order_relaxed))
        base::fatal_stop(messages::installed_twice);
    ::tzset(); // the zone of every time stamp, read once

    std::vector<std::string> warnings;
    std::optional<OpenedFile> file = open_log_file(folder, options, warnings);
    std::unique_ptr<LogWriter> writer;
    if (file)
        writer = std::make_unique<LogWriter>(file->fd, options.standard_output,
                                             std::move(options.before_writer_batch));

    Filter filter = filter_from_variable(environment.filter, options.standard_error);
    // Colour codes only where a person reads them: a pipe or a file would keep them as noise.
    const bool colour = ::isatty(::fileno(options.standard_output)) == 1 &&
                        !(environment.no_color && !environment.no_color->empty());
    auto sink =
        std::make_unique<LogSink>(std::move(filter), SinkOutputs{options.standard_output, colour,
                                                                 writer.get(), std::move(options.on_error)});
    base::log::set_sink(sink.get());

    for (const std::string& warning : warnings)
        base::log::warn(messages::target, warning);
    return LogGuard(std::move(sink), std::move(writer),
                    file ? std::optional<std::filesystem::path>(std::move(file->path)) : std::nullopt,
                    options.standard_output);
}

} // namespace bridge::logging
