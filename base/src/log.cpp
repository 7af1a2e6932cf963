// Logging dispatch: one atomic sink pointer, read on every call, swapped only at start-up or in tests.

#include "base/src/log.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <mutex>

namespace base::log
{
namespace
{

class StderrSink final : public Sink
{
public:
    bool enabled(Level level, std::string_view) const override { return level <= Level::info; }
    void write(const Record& record) override
    {
        std::string line = format_plain(record);
        line.push_back('\n');
        std::lock_guard lock(mutex_); // keeps lines from different threads whole
        std::fwrite(line.data(), 1, line.size(), stderr);
    }

private:
    std::mutex mutex_;
};

StderrSink& stderr_sink()
{
    static StderrSink sink;
    return sink;
}

// Pairs with the acquire load in current(): a sink installed is seen fully constructed.
std::atomic<Sink*> installed{nullptr};

Sink& current() noexcept
{
    Sink* sink = installed.load(std::memory_order_acquire);
    return sink ? *sink : stderr_sink();
}

bool needs_quotes(std::string_view value)
{
    return value.empty() || value.find_first_of(" \t\n\"=") != std::string_view::npos;
}

} // namespace

Field::Field(std::string_view k, double v) : key(k)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    value.assign(buffer, ec == std::errc() ? end : buffer);
}

std::string_view level_name(Level level) noexcept
{
    switch (level)
    {
    case Level::error:
        return "ERROR";
    case Level::warn:
        return "WARN";
    case Level::info:
        return "INFO";
    case Level::debug:
        return "DEBUG";
    case Level::trace:
        return "TRACE";
    }
    return "?";
}

void set_sink(Sink* sink) noexcept
{
    installed.store(sink, std::memory_order_release);
}

bool enabled(Level level, std::string_view target) noexcept
{
    return current().enabled(level, target);
}

void flush() noexcept
{
    current().flush();
}

void write(Level level, std::string_view target, std::string_view message, std::span<const Field> fields)
{
    Sink& sink = current();
    if (sink.enabled(level, target))
        sink.write(Record{level, target, message, fields});
}

std::string format_plain(const Record& record)
{
    std::string line;
    line.append(level_name(record.level))
        .append(" ")
        .append(record.target)
        .append(": ")
        .append(record.message);
    append_fields(line, record.fields);
    return line;
}

void append_fields(std::string& line, std::span<const Field> fields)
{
    for (const Field& field : fields)
    {
        line.append(" ").append(field.key).append("=");
        if (needs_quotes(field.value))
        {
            line.push_back('"');
            for (char c : field.value)
            {
                if (c == '"' || c == '\\')
                    line.push_back('\\');
                line.push_back(c == '\n' ? ' ' : c);
            }
            line.push_back('"');
        }
        else
            line.append(field.value);
    }
}

} // namespace base::log
