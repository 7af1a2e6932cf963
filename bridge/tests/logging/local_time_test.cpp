/*
 * Formats fixed UTC instants as log time stamps and log file names under a chosen TZ and compares
 * them with exact text. One table drives both formatting functions, so the stamp in a line and the
 * name of the file are checked against the same instant and zone. A second test sends one stamper
 * through a series of instants, because it carries state from call to call. The zone is set before
 * the formatting calls, which makes the expected text independent of the machine's own zone.
 */
#include "bridge/src/logging/local_time.h"

#include "bridge/tests/logging/fixture.h"

#include <gtest/gtest.h>

namespace logging_local_time_test
{

using namespace std::chrono;
using namespace std::chrono_literals;

// POSIX zone strings count hours west of Greenwich as positive, so CET-1 is one hour ahead of UTC
// and prints as +01:00, while NST3:30 prints as -03:30.
constexpr const char* east = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* west = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* west_half_hour = "NST3:30";
constexpr const char* utc = "UTC0";

struct TimeCase
{
    const char* name;
    const char* zone;
    system_clock::time_point instant;
    const char* time_stamp;
    const char* file_name;
};

system_clock::time_point at(year_month_day day, microseconds time_of_day)
{
    // The date converts to midnight UTC, so 2025-07-01 with 10h is 10:00 UTC and prints as 12:00
    // in the eastern zone's summer time.
    return sys_days(day) + time_of_day;
}

// Both texts cut the instant down and do not round it: 23:59:59.999999 keeps its second and its
// day, and the file name leaves the fraction out.
const TimeCase time_cases[] = {
    {"East", east, at(2025y / 3 / 3, 13h + 5min + 9s + 120034us), "2025-03-03T14:05:09.120034+01:00",
     "vessik-2025-03-03_14-05-09.log"},
    {"EastSummerTime", east, at(2025y / 7 / 1, 10h), "2025-07-01T12:00:00.000000+02:00",
     "vessik-2025-07-01_12-00-00.log"},
    {"West", west, at(2025y / 3 / 3, 13h + 5min + 9s + 120034us), "2025-03-03T08:05:09.120034-05:00",
     "vessik-2025-03-03_08-05-09.log"},
    {"WestHalfHourOnThePreviousDay", west_half_hour, at(2025y / 1 / 1, 2h),
     "2024-12-31T22:30:00.000000-03:30", "vessik-2024-12-31_22-30-00.log"},
    {"Utc", utc, at(2025y / 3 / 3, 13h + 5min + 9s + 120034us), "2025-03-03T13:05:09.120034+00:00",
     "vessik-2025-03-03_13-05-09.log"},
    {"UnknownZoneIsUtc", ":No/Such_Zone", at(2025y / 3 / 3, 13h + 5min + 9s),
     "2025-03-03T13:05:09.000000+00:00", "vessik-2025-03-03_13-05-09.log"},
    {"EastBeforeMidnight", east, at(2025y / 3 / 3, 22h + 59min + 59s + 999999us),
     "2025-03-03T23:59:59.999999+01:00", "vessik-2025-03-03_23-59-59.log"},
    {"EastAtMidnight", east, at(2025y / 3 / 3, 23h), "2025-03-04T00:00:00.000000+01:00",
     "vessik-2025-03-04_00-00-00.log"},
    {"WestBeforeMidnight", west, at(2025y / 3 / 4, 4h + 59min + 59s + 999999us),
     "2025-03-03T23:59:59.999999-05:00", "vessik-2025-03-03_23-59-59.log"},
    {"WestAtMidnight", west, at(2025y / 3 / 4, 5h), "2025-03-04T00:00:00.000000-05:00",
     "vessik-2025-03-04_00-00-00.log"},
    // Before 1970 the fraction still counts up from the second before.
    {"BeforeTheEpoch", utc, at(1969y / 12 / 31, 23h + 59min + 59s + 500000us),
     "1969-12-31T23:59:59.500000+00:00", "vessik-1969-12-31_23-59-59.log"},
};

TEST(LocalTime, FormatsTimeStampAndFileNameInTheZone)
{
    for (const TimeCase& c : time_cases)
    {
        SCOPED_TRACE(c.name);
        bridge_test::ScopedEnvironment zone{{"TZ", c.zone}};
        EXPECT_EQ(bridge::logging::format_log_time(c.instant), c.time_stamp);
        EXPECT_EQ(bridge::logging::log_file_name(c.instant), c.file_name);
    }
}

TEST(LocalTime, StamperKeepsUpWithTheSecond)
{
    bridge_test::ScopedEnvironment zone{{"TZ", east}};
    // One stamper through instants of one second, the next, one back, and across midnight: the part kept
    // from the call before must never show.
    const std::pair<system_clock::time_point, const char*> steps[] = {
        {at(2025y / 3 / 3, 13h + 5min + 9s + 100000us), "2025-03-03T14:05:09.100000+01:00"},
        {at(2025y / 3 / 3, 13h + 5min + 9s + 999999us), "2025-03-03T14:05:09.999999+01:00"},
        {at(2025y / 3 / 3, 13h + 5min + 10s), "2025-03-03T14:05:10.000000+01:00"},
        {at(2025y / 3 / 3, 13h + 5min + 9s + 5us), "2025-03-03T14:05:09.000005+01:00"},
        {at(2025y / 3 / 3, 22h + 59min + 59s + 999999us), "2025-03-03T23:59:59.999999+01:00"},
        {at(2025y / 3 / 3, 23h), "2025-03-04T00:00:00.000000+01:00"},
    };
    // The fourth step goes back from 14:05:10 to 14:05:09, and its 5 microseconds must come out
    // padded as 000005, with no digits left from the fraction before.
    bridge::logging::TimeStamper stamper;
    for (const auto& [instant, expected] : steps)
    {
        // The stamper appends, so each step starts with an empty string to compare the stamp
        // alone.
        std::string line;
        stamper.append(line, instant);
        EXPECT_EQ(line, expected);
    }
}

} // namespace logging_local_time_test
