// Formatting happens on the logging thread; standard output is written there too, with one writev per line so
// lines of different threads stay whole; the file gets the same bytes through the writer's queue.

#include "bridge/src/logging/sink.h"

#include "bridge/src/logging/local_time.h"
#include "bridge/src/logging/writer.h"

#include <cerrno>
#include <sys/uio.h>

namespace bridge::logging
{
namespace
{

using base::log::Level;

struct FormattedLine
{
    std::string text;
    std::size_t level_begin; // the level's name, without its padding
    std::size_t level_end;
};

FormattedLine format_line(const base::log::Record& record, std::chrono::system_clock::time_point time)
{
    FormattedLine line;
    line.text.reserve(96 + record.message.size());
    append_log_time(line.text, time);
    std::string_view name = base::log::level_name(record.level);
    line.text.append(6 - name.size(), ' '); // a blank, then the name right-aligned to five
    line.level_begin = line.text.size();
    line.text.append(name);
    line.level_end = line.text.size();
    line.text.append(" ").append(record.target).append(": ").append(record.message);
    base::log::append_fields(line.text, record.fields);
    line.text.push_back('\n');
    return line;
}

std::string_view level_colour(Level level)
{
    switch (level)
    {
    case Level::error:
        return "\x1b[31m";
    case Level::warn:
        return "\x1b[33m";
    case Level::info:
        return "\x1b[32m";
    case Level::debug:
        return "\x1b[34m";
    case Level::trace:
        return "\x1b[35m";
    }
    return "";
}

constexpr std::string_view colour_reset = "\x1b[0m";

iovec piece(std::string_view text)
{
    return {const_cast<char*>(text.data()), text.size()};
}

// A failed write (no console, a closed pipe) loses the line for standard output only.
void write_pieces(int fd, iovec* pieces, int count)
{
    while (count > 0)
    {
        ssize_t written = ::writev(fd, pieces, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        auto left = static_cast<std::size_t>(written);
        while (count > 0 && left >= pieces->iov_len)
        {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0)
        {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
}

} // namespace

bool LogSink::enabled(Level level, std::string_view target) const
{
    return filter_.passes(level, target);
}

void LogSink::write(const base::log::Record& record)
{
    FormattedLine line = format_line(record, std::chrono::system_clock::now());
    std::string_view text = line.text;
    if (outputs_.colour)
    {
        iovec pieces[] = {piece(text.substr(0, line.level_begin)), piece(level_colour(record.level)),
                          piece(text.substr(line.level_begin, line.level_end - line.level_begin)),
                          piece(colour_reset), piece(text.substr(line.level_end))};
        write_pieces(outputs_.standard_output, pieces, 5);
    }
    else
    {
        iovec pieces[] = {piece(text)};
        write_pieces(outputs_.standard_output, pieces, 1);
    }
    if (outputs_.file)
        outputs_.file->push(std::move(line.text));
    if (record.level == Level::error && outputs_.on_error)
        outputs_.on_error(record);
}

void LogSink::flush()
{
    if (outputs_.file)
        outputs_.file->flush(std::chrono::seconds(1));
}

std::string format_log_line(const base::log::Record& record, std::chrono::system_clock::time_point time)
{
    return format_line(record, time).text;
}

} // namespace bridge::logging
