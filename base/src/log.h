#pragma once
// Call-site logging API used by every library: a level, the call site's module path as target
// ("wobrix::io::format_reader"), a message and key-value fields. Lines go to the installed sink; until the
// application shell installs its structured file writer, a plain stderr sink is used. Never call from the
// audio thread.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace base::log
{

enum class Level
{
    error,
    warn,
    info,
    debug,
    trace,
};

std::string_view level_name(Level level) noexcept;

// One key-value field; the value is rendered to text at the call site.
struct Field
{
    std::string_view key;
    std::string value;

    Field(std::string_view k, std::string_view v) : key(k), value(v) {}
    Field(std::string_view k, const char* v) : key(k), value(v) {}
    Field(std::string_view k, const std::string& v) : key(k), value(v) {}
    Field(std::string_view k, bool v) : key(k), value(v ? "true" : "false") {}
    Field(std::string_view k, int v) : key(k), value(std::to_string(v)) {}
    Field(std::string_view k, long v) : key(k), value(std::to_string(v)) {}
    Field(std::string_view k, long long v) : key(k), value(std::to_string(v)) {}
    Field(std::string_view k, unsigned v) : key(k), value(std::to_string(v)) {}
    Field(std::string_view k, unsigned long v) : key(k), value(std::to_string(v)) {}
    Field(std::string_view k, unsigned long long v) : key(k), value(std::to_string(v)) {}
    Field(std::string_view k, double v);
};

struct Record
{
    Level level;
    std::string_view target;
    std::string_view message;
    std::span<const Field> fields;
};

// Where records go. Implementations must be callable from any thread at once.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void write(const Record& record) = 0;
    // Writes out whatever the sink still holds (a queue, a buffer). Bounded in time and never waits on a lock
    // the calling thread may hold, since a stop calls it on its way down.
    virtual void flush() {}
};

// Installs `sink` (not owned; it must outlive all logging) or, with nullptr, the stderr sink again.
void set_sink(Sink* sink) noexcept;

bool enabled(Level level, std::string_view target) noexcept;
// Flushes the installed sink.
void flush() noexcept;
void write(Level level, std::string_view target, std::string_view message,
           std::span<const Field> fields = {});

inline void error(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {})
{
    write(Level::error, target, message, std::span<const Field>(fields.begin(), fields.size()));
}
inline void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {})
{
    write(Level::warn, target, message, std::span<const Field>(fields.begin(), fields.size()));
}
inline void info(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {})
{
    write(Level::info, target, message, std::span<const Field>(fields.begin(), fields.size()));
}
inline void debug(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {})
{
    write(Level::debug, target, message, std::span<const Field>(fields.begin(), fields.size()));
}
inline void trace(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {})
{
    write(Level::trace, target, message, std::span<const Field>(fields.begin(), fields.size()));
}

// The line the stderr sink prints: "LEVEL target: message key=value ..." (values with spaces quoted).
std::string format_plain(const Record& record);
// Appends the message with its control characters escaped ("\n", "\x1b", "\u0085"), so a record stays one
// line; other line formats share it.
void append_message(std::string& line, std::string_view message);
// Appends " key=value" for each field, quoted as in format_plain; other line formats share it.
void append_fields(std::string& line, std::span<const Field> fields);

} // namespace base::log
