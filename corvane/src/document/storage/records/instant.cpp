// RFC 3339 date-times to and from instants, through the civil-calendar day count. Any thread; no state.

#include "corvane/src/document/storage/records/instant.h"

#include <algorithm>
#include <cstddef>

namespace corvane::document::storage::records
{

namespace
{

constexpr std::int64_t seconds_per_day = 86'400;
// Both bounds keep the year within 0000 to 9999, so the formatter's four-digit year field never
// meets a sign or a fifth digit.
constexpr std::int64_t min_seconds = -62'167'219'200; // 0000-01-01T00:00:00Z
constexpr std::int64_t max_seconds = 253'402'300'799; // 9999-12-31T23:59:59Z

bool is_leap(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Indexes the table without a check, so month must already be 1 to 12.
int days_in_month(std::int64_t year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the era-based count, exact for every year).
std::int64_t days_from_civil(std::int64_t year, int month, int day)
{
    // January and February count as the end of the previous year, which puts a leap day last in
    // its year.
    year -= month <= 2;
    // Rounds down, not towards zero: year -1, from January of year 0, gives era -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the days before month m: 0 for March, 31 for
    // April.
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // Shifts the origin from 0000-03-01 to 1970-01-01. That date gives era 4 and day_of_era
    // 135'080, so 584'388 + 135'080 - 719'468 = 0.
    return era * 146'097 + day_of_era - 719'468;
}

struct Civil
{
    std::int64_t year;
    int month;
    int day;
};

// Inverse of days_from_civil, using the same March-based years and 400-year eras.
Civil civil_from_days(std::int64_t days)
{
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t day_of_era = days - era * 146'097;
    // Takes out the leap days before dividing by 365. On the era's last day, 146'096, the final
    // term keeps the result at 399 instead of 400.
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    return {year_of_era + era * 400 + (month <= 2), month, day};
}

// Reads forward through a view, so the text must outlive it. A failed digits or literal leaves the
// position alone.
class Cursor
{
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // On failure out may already hold part of the number.
    bool digits(std::size_t count, int& out)
    {
        if (text_.size() - pos_ < count)
            return false;
        out = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            char c = text_[pos_ + i];
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + (c - '0');
        }
        pos_ += count;
        return true;
    }
    bool literal(char wanted)
    {
        if (pos_ == text_.size() || text_[pos_] != wanted)
            return false;
        ++pos_;
        return true;
    }
    std::optional<char> next()
    {
        if (pos_ == text_.size())
            return std::nullopt;
        return text_[pos_++];
    }
    bool next_is_digit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
    bool at_end() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<Instant> parse_rfc3339(std::string_view text)
{
    Cursor in(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!in.digits(4, year) || !in.literal('-') || !in.digits(2, month) || !in.literal('-') ||
        !in.digits(2, day))
        return std::nullopt;
    auto separator = in.next();
    if (!separator || (*separator != 'T' && *separator != 't' && *separator != ' '))
        return std::nullopt;
    if (!in.digits(2, hour) || !in.literal(':') || !in.digits(2, minute) || !in.literal(':') ||
        !in.digits(2, second))
        return std::nullopt;
    // The month test must come first, since days_in_month relies on it. Second 60 is accepted in
    // any minute.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    std::uint32_t nanoseconds = 0;
    if (in.literal('.'))
    {
        if (!in.next_is_digit())
            return std::nullopt;
        // ".25" gives 200'000'000 + 50'000'000. After nine digits scale is 0, so further digits
        // are consumed but dropped, not rounded.
        std::uint32_t scale = 100'000'000;
        while (in.next_is_digit())
        {
            int digit = 0;
            in.digits(1, digit);
            nanoseconds += static_cast<std::uint32_t>(digit) * scale;
            scale /= 10;
        }
    }
    std::int64_t offset = 0;
    auto zone = in.next();
    if (!zone)
        return std::nullopt;
    if (*zone == '+' || *zone == '-')
    {
        int offset_hour = 0, offset_minute = 0;
        if (!in.digits(2, offset_hour) || !in.literal(':') || !in.digits(2, offset_minute) ||
            offset_hour > 23 || offset_minute > 59)
            return std::nullopt;
        // Positive means ahead of UTC and is subtracted below: 12:00+02:00 becomes 10:00Z.
        offset = (offset_hour * 60 + offset_minute) * 60 * (*zone == '-' ? -1 : 1);
    }
    else if (*zone != 'Z' && *zone != 'z')
        return std::nullopt;
    if (!in.at_end())
        return std::nullopt;
    // A leap second counts as the first second of the next minute.
    std::int64_t seconds =
        days_from_civil(year, month, day) * seconds_per_day + hour * 3600 + minute * 60 + second - offset;
    // Checked after the offset, which can push a valid date out: 0000-01-01T00:00:00+00:01 is
    // refused.
    if (seconds < min_seconds || seconds > max_seconds)
        return std::nullopt;
    return Instant{seconds, nanoseconds};
}

std::optional<std::string> format_rfc3339(const Instant& instant)
{
    if (instant.seconds < min_seconds || instant.seconds > max_seconds || instant.nanoseconds > 999'999'999)
        return std::nullopt;
    std::int64_t days = instant.seconds / seconds_per_day;
    std::int64_t rest = instant.seconds % seconds_per_day;
    // Division truncates towards zero, so a time before 1970 needs borrowing a day: -1 becomes day
    // -1, second 86'399, or 1969-12-31T23:59:59Z.
    if (rest < 0)
    {
        rest += seconds_per_day;
        --days;
    }
    Civil date = civil_from_days(days);
    std::string out;
    auto put = [&out](std::int64_t value, int width)
    {
        std::string digits = std::to_string(value);
        // The min stops the unsigned subtraction from wrapping when the digits exceed the width.
        out.append(static_cast<std::size_t>(width) - std::min<std::size_t>(digits.size(), width), '0');
        out += digits;
    };
    put(date.year, 4);
    out += '-';
    put(date.month, 2);
    out += '-';
    put(date.day, 2);
    out += 'T';
    put(rest / 3600, 2);
    out += ':';
    put(rest / 60 % 60, 2);
    out += ':';
    put(rest % 60, 2);
    if (instant.nanoseconds != 0)
    {
        std::string fraction = std::to_string(instant.nanoseconds);
        // Leading zeros must go in before trailing ones are cut: 5'000'000 becomes "005000000",
        // then "005".
        fraction.insert(0, 9 - fraction.size(), '0');
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += '.';
        out += fraction;
    }
    out += 'Z';
    return out;
}

} // namespace corvane::document::storage::records
