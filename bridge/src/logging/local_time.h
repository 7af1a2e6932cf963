#pragma once
// Local date and time for log lines and the log file's name, through the C library's zone rules
// (localtime_r and tm_gmtoff). Any thread.

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string>

namespace bridge::logging
{

// "2025-03-03T14:05:09.120034+01:00": the local time in the system's zone (UTC when the zone cannot be
// determined), six digits of fractional second, and the offset from UTC with a colon.
std::string format_log_time(std::chrono::system_clock::time_point time);
void append_log_time(std::string& out, std::chrono::system_clock::time_point time);

// format_log_time with the part that changes once a second ("2025-03-03T14:05:09" and the offset) kept
// between calls, so that most lines need no zone conversion. The C library reads the zone's rules once, so a
// second converts the same way every time; the sink keeps one per thread and per installation.
class TimeStamper
{
public:
    void append(std::string& out, std::chrono::system_clock::time_point time);

private:
    bool converted_ = false;
    std::time_t second_ = 0;
    char date_time_[32] = {};
    std::size_t date_time_length_ = 0;
    char offset_[8] = {};
    std::size_t offset_length_ = 0;
};

// "vessik-2025-03-03_14-05-09.log": the name of the log file of a run set up at `time`, in the same zone.
std::string log_file_name(std::chrono::system_clock::time_point time);

} // namespace bridge::logging
