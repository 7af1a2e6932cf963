#pragma once
// Local date and time for log lines and the log file's name, through the C library's zone rules
// (localtime_r and tm_gmtoff). Any thread.

#include <chrono>
#include <string>

namespace bridge::logging
{

// "2025-03-03T14:05:09.120034+01:00": the local time in the system's zone (UTC when the zone cannot be
// determined), six digits of fractional second, and the offset from UTC with a colon.
std::string format_log_time(std::chrono::system_clock::time_point time);
void append_log_time(std::string& out, std::chrono::system_clock::time_point time);

// "vessik-2025-03-03_14-05-09.log": the name of the log file of a run set up at `time`, in the same zone.
std::string log_file_name(std::chrono::system_clock::time_point time);

} // namespace bridge::logging
