#pragma once
// The always-on stop for broken internal invariants. Any thread, including the audio thread: it formats into
// a fixed stack buffer, allocates nothing, writes straight to stderr, flushes the log and aborts. Never for
// bad user input.

#include <source_location>
#include <string_view>

namespace base
{

// Prints `message` unchanged on its own line, the call site on the next, flushes the log (base::log::flush,
// once per process), then aborts.
[[noreturn]] void fatal_stop(std::string_view message,
                             std::source_location where = std::source_location::current()) noexcept;

inline void check(bool condition, std::string_view message,
                  std::source_location where = std::source_location::current()) noexcept
{
    if (!condition) [[unlikely]]
        fatal_stop(message, where);
}

// A printf format together with its call site, so that a formatted stop still reports where it came from.
struct StopFormat
{
    const char* format;
    std::source_location where;

    StopFormat(const char* text, std::source_location location = std::source_location::current()) noexcept
        : format(text), where(location)
    {
    }
};

// Formats with vsnprintf into a fixed buffer (longer messages are cut at 1023 bytes), then stops as above.
[[noreturn]] void fatal_stopf(StopFormat format, ...) noexcept;

} // namespace base
