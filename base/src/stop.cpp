// Fatal stop: no allocation and no locks of its own, only write(2), the log's flush and abort(), so it is
// safe wherever it fires.

#include "base/src/stop.h"

#include "base/src/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace base
{
namespace
{

void write_all(std::string_view text) noexcept
{
    while (!text.empty())
    {
        ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0)
            return; // nothing more can be done on the way down
        text.remove_prefix(static_cast<size_t>(written));
    }
}

[[noreturn]] void stop_with(std::string_view message, const std::source_location& where) noexcept
{
    char location[512];
    int length = std::snprintf(location, sizeof location, "  at %s:%u (%s)\n", where.file_name(),
                               static_cast<unsigned>(where.line()), where.function_name());
    write_all(message);
    write_all("\n");
    if (length > 0)
        write_all(
            std::string_view(location, std::min<size_t>(static_cast<size_t>(length), sizeof location - 1)));
    // The log's last lines (a file writer's queue) are what explains the stop. Only the first stop flushes:
    // a stop raised inside the flush, or on another thread meanwhile, aborts without waiting on it again.
    static std::atomic<bool> flushed{false};
    if (!flushed.exchange(true, std::memory_order_relaxed))
        base::log::flush();
    std::abort();
}

} // namespace

void fatal_stop(std::string_view message, std::source_location where) noexcept
{
    stop_with(message, where);
}

void fatal_stopf(StopFormat format, ...) noexcept
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format.format, args);
    va_end(args);
    size_t used = length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1);
    stop_with(std::string_view(buffer, used), format.where);
}

} // namespace base
