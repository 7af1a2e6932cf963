#pragma once
// The import time of a stored asset: an RFC 3339 date-time with any UTC offset in, UTC ("Z") out, held as
// signed seconds and nanoseconds since 1970-01-01T00:00:00Z so that the years 0000 to 9999 all fit. Plain
// value, any thread.

#include "base/src/json/codec.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::document::storage::records
{

inline constexpr std::string_view expect_timestamp = "an RFC 3339 timestamp";

struct Instant
{
    std::int64_t seconds = 0;
    // 0 to 999 999 999.
    std::uint32_t nanoseconds = 0;

    friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
};

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", "T" and "Z" in either case or a space for "T". A
// second of 60 (a leap second) reads as the next second; fraction digits past the ninth are dropped. None
// for any other text and for an instant outside the years 0000 to 9999 in UTC, which could not be written
// back.
std::optional<Instant> parse_rfc3339(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS[.fraction]Z", the fraction only as long as it needs; none outside the years 0000 to
// 9999 or for nanoseconds beyond a second.
std::optional<std::string> format_rfc3339(const Instant& instant);

struct InstantCodec
{
    template <class Source> static base::Result<void> read(Source& source, Instant& out)
    {
        BASE_JSON_TRY(base::json::expect_token(source, base::json::Token::string, expect_timestamp));
        auto text = source.read_string();
        if (!text)
            return base::fail(std::move(text).error());
        auto instant = parse_rfc3339(*text);
        if (!instant)
            return base::fail(source.error_at(
                base::json::invalid_value(base::json::describe_string(*text), expect_timestamp)));
        out = *instant;
        return {};
    }
    static void write(base::json::Writer& writer, const Instant& value)
    {
        auto text = format_rfc3339(value);
        if (!text)
        {
            writer.refuse("an instant outside the years 0000 to 9999 has no RFC 3339 text");
            writer.null_value();
            return;
        }
        writer.string(*text);
    }
};

} // namespace corvane::document::storage::records
