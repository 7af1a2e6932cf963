// Local time stamps. localtime_r is thread-safe; the zone itself is read once by the C library (tzset).

#include "bridge/src/logging/local_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace bridge::logging
{
namespace
{

// Turns system-clock instants into the local-time text of log lines and log file names. An instant
// is first split into whole seconds and microseconds, and only the seconds go through the C
// library's zone conversion. TimeStamper keeps the converted text until the second changes and
// writes the fraction afresh on each call; append_log_time uses a new stamper every time and so
// gains nothing from that. A stamper changes its members without a lock, so threads must not share
// one.
struct LocalTime
{
    std::tm fields{};
    long offset_seconds = 0;
};

// If the local conversion fails, the fields are UTC and the offset stays 0, which prints as
// "+00:00".
LocalTime to_local_time(std::time_t seconds)
{
    LocalTime local;
    if (::localtime_r(&seconds, &local.fields) != nullptr)
        local.offset_seconds = local.fields.tm_gmtoff;
    else if (::gmtime_r(&seconds, &local.fields) == nullptr)
        local.fields = std::tm{}; // beyond what a calendar year holds; cannot come from the system clock
    return local;
}

struct SplitTime
{
    std::time_t seconds;
    long microseconds;
};

// Floors to the second, so that an instant before 1970 keeps a fraction in 0..999999.
SplitTime split_time(std::chrono::system_clock::time_point time)
{
    // A quarter second before 1970 gives second -1 and 750000 microseconds; truncating would give
    // 0 and -250000, and the digit loop in append needs a non-negative value.
    auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time - seconds);
    return {static_cast<std::time_t>(seconds.time_since_epoch().count()), static_cast<long>(micros.count())};
}

} // namespace

void TimeStamper::append(std::string& out, std::chrono::system_clock::time_point time)
{
    SplitTime split = split_time(time);
    // second_ starts at 0, itself a valid instant, so converted_ is what forces the first
    // conversion.
    if (!converted_ || split.seconds != second_)
    {
        LocalTime local = to_local_time(split.seconds);
        const std::tm& t = local.fields;
        int length = std::snprintf(date_time_, sizeof date_time_, "%04d-%02d-%02dT%02d:%02d:%02d",
                                   t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        date_time_length_ = length > 0 ? static_cast<std::size_t>(length) : 0;
        // The sign is printed separately, so the division works on the magnitude: -12600 seconds
        // becomes 210 minutes, then "-03:30".
        long offset_minutes = std::labs(local.offset_seconds) / 60;
        length = std::snprintf(offset_, sizeof offset_, "%c%02ld:%02ld", local.offset_seconds < 0 ? '-' : '+',
                               offset_minutes / 60 % 100, offset_minutes % 60);
        offset_length_ = length > 0 ? static_cast<std::size_t>(length) : 0;
        second_ = split.seconds;
        converted_ = true;
    }
    // Filled from the right, so 34 becomes ".000034"; there is no terminating null, hence the
    // explicit size in the append.
    char fraction[7] = {'.'};
    for (int i = 6, rest = static_cast<int>(split.microseconds); i > 0; --i, rest /= 10)
        fraction[i] = static_cast<char>('0' + rest % 10);
    out.append(date_time_, date_time_length_)
        .append(fraction, sizeof fraction)
        .append(offset_, offset_length_);
}

void append_log_time(std::string& out, std::chrono::system_clock::time_point time)
{
    TimeStamper().append(out, time);
}

std::string format_log_time(std::chrono::system_clock::time_point time)
{
    std::string text;
    append_log_time(text, time);
    return text;
}

std::string log_file_name(std::chrono::system_clock::time_point time)
{
    // Binding the reference to a member keeps the whole temporary LocalTime alive until the
    // function returns.
    const std::tm& t = to_local_time(split_time(time).seconds).fields;
    char text[64];
    int length = std::snprintf(text, sizeof text, "vessik-%04d-%02d-%02d_%02d-%02d-%02d.log",
                               t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

} // namespace bridge::logging
