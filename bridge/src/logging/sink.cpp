// Formatting happens on the logging thread; standard output is written there too, each line under stdio's
// lock of the stream so that lines of different threads stay whole; the file gets the same bytes through
// the writer's queue.

#include "bridge/src/logging/sink.h"

#include "bridge/src/logging/local_time.h"
#include "bridge/src/logging/writer.h"

#include <atomic>
#include <thread>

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

// The sink's own time stamps: one stamper per thread, started over for each installation.
struct ThreadStamper
{
    std::uint64_t sink_id = 0;
    TimeStamper stamper;
};
thread_local ThreadStamper thread_stamper;

std::atomic<std::uint64_t> next_sink_id{1};

FormattedLine format_line(const base::log::Record& record, std::chrono::system_clock::time_point time,
                          TimeStamper& stamper)
{
    FormattedLine line;
    line.text.reserve(96 + record.message.size());
    stamper.append(line.text, time);
    std::string_view name = base::log::level_name(record.level);
    line.text.append(6 - name.size(), ' '); // a blank, then the name right-aligned to five
    line.level_begin = line.text.size();
    line.text.append(name);
    line.level_end = line.text.size();
    line.text.append(" ").append(record.target).append(": ");
    base::log::append_message(line.text, record.message);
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

// Gives up after 100 ms, since the holder may be the thread that is stopping the program.
bool try_lock_output(std::FILE* output)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (::ftrylockfile(output) != 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

LogSink::LogSink(Filter filter, SinkOutputs outputs)
    : filter_(std::move(filter)), outputs_(std::move(outputs)),
      id_(next_sink_id.fetch_add(1, std::memory_order_relaxed))
{
}

bool LogSink::enabled(Level level, std::string_view target) const
{
    return filter_.passes(level, target);
}

void LogSink::write(const base::log::Record& record)
{
    ThreadStamper& stamper = thread_stamper;
    if (stamper.sink_id != id_)
        stamper = ThreadStamper{id_, TimeStamper()};
    FormattedLine line = format_line(record, std::chrono::system_clock::now(), stamper.stamper);
    // A failed write (no console, a closed pipe) loses standard output only, from that line on.
    if (!standard_output_lost_.load(std::memory_order_relaxed))
    {
        std::FILE* output = outputs_.standard_output;
        const std::string& text = line.text;
        if (outputs_.colour)
        {
            std::string_view colour = level_colour(record.level);
            ::flockfile(output);
            ::fwrite_unlocked(text.data(), 1, line.level_begin, output);
            ::fwrite_unlocked(colour.data(), 1, colour.size(), output);
            ::fwrite_unlocked(text.data() + line.level_begin, 1, line.level_end - line.level_begin, output);
            ::fwrite_unlocked(colour_reset.data(), 1, colour_reset.size(), output);
            ::fwrite_unlocked(text.data() + line.level_end, 1, text.size() - line.level_end, output);
            ::funlockfile(output);
        }
        else
            std::fwrite(text.data(), 1, text.size(), output);
        if (std::ferror(output))
        {
            standard_output_lost_.store(true, std::memory_order_relaxed);
            std::clearerr(output);
        }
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
    if (try_lock_output(outputs_.standard_output))
    {
        ::fflush_unlocked(outputs_.standard_output);
        ::funlockfile(outputs_.standard_output);
    }
}

} // namespace bridge::logging
