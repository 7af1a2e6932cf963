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

// The fallback that current() hands out while no sink is installed. It keeps the base class's
// empty flush(), since it queues nothing itself.
class StderrSink final : public Sink
{
public:
    // Levels count up from error = 0 to trace = 4, so this passes error, warn and info and drops
    // debug and trace, whatever the target.
    bool enabled(Level level, std::string_view) const override { return level <= Level::info; }
    void write(const Record& record) override
    {
        // Formatting happens before the lock is taken, so threads wait on each other only for the
        // write itself.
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
    // Built on the first call, which C++ makes thread-safe, so logging during static
    // initialisation also finds a constructed sink.
    static StderrSink sink;
    return sink;
}

// Pairs with the acquire load in current(): a sink installed is seen fully constructed.
std::atomic<Sink*> installed{nullptr};

Sink& current() noexcept
{
    // Loaded once, so the null test and the dereference see the same pointer even if set_sink()
    // runs in between.
    Sink* sink = installed.load(std::memory_order_acquire);
    return sink ? *sink : stderr_sink();
}

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

bool needs_quotes(std::string_view value)
{
    // An empty value is quoted so that it shows as key="" rather than as a bare key=.
    if (value.empty() || value.find_first_of(" \"=") != std::string_view::npos)
        return true;
    // 0xc2 also leads printable characters: U+00A9 (0xc2 0xa9) gets quotes here, yet
    // append_escaped() copies it unchanged.
    for (char c : value)
        if (is_control(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) == 0xc2)
            return true;
    return false;
}

void append_hex(std::string& line, std::string_view prefix, unsigned value, int digits)
{
    static constexpr char hex[] = "0123456789abcdef";
    line.append(prefix);
    // Highest digit first: 0x1b with two digits gives 1 at shift 4, then b at shift 0.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        line.push_back(hex[(value >> shift) & 0xf]);
}

// Escapes C0, DEL and C1 (U+0080..U+009F, which UTF-8 writes as 0xc2 and a second byte), so that a name
// from outside can neither start a line of its own nor send a terminal an escape sequence.
void append_escaped(std::string& line, std::string_view text, bool quoted)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
            line.append("\\n");
        else if (c == '\r')
            line.append("\\r");
        else if (c == '\t')
            line.append("\\t");
        else if (is_control(c))
            append_hex(line, "\\x", c, 2);
        else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            append_hex(line, "\\u", static_cast<unsigned char>(text[++i]), 4);
        else
        {
            if (quoted && (c == '"' || c == '\\'))
                line.push_back('\\');
            line.push_back(static_cast<char>(c));
        }
    }
}

} // namespace

Field::Field(std::string_view k, double v) : key(k)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars writes no terminating null, so the length comes from its end pointer; on an error
    // the value is left empty.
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
    // One lookup serves both calls, so the sink that accepted the level is the one that gets the
    // record. The fields were already rendered to text by the caller, even when the record is
    // dropped here.
    Sink& sink = current();
    if (sink.enabled(level, target))
        sink.write(Record{level, target, message, fields});
}

std::string format_plain(const Record& record)
{
    std::string line;
    line.append(level_name(record.level)).append(" ").append(record.target).append(": ");
    append_message(line, record.message);
    append_fields(line, record.fields);
    return line;
}

void append_message(std::string& line, std::string_view message)
{
    append_escaped(line, message, false);
}

void append_fields(std::string& line, std::span<const Field> fields)
{
    for (const Field& field : fields)
    {
        line.append(" ").append(field.key).append("=");
        // A value a b is written as key="a b", while 42 stays bare.
        if (needs_quotes(field.value))
        {
            line.push_back('"');
            append_escaped(line, field.value, true);
            line.push_back('"');
        }
        else
            line.append(field.value);
    }
}

} // namespace base::log
