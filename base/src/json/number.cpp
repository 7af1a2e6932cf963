// Number conversion and float formatting for the JSON reader and writers. Any thread; no state.

#include "base/src/json/number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace base::json
{

namespace
{

// Decimal exponent of the leading nonzero digit plus one, clamped: tells an overflow from an underflow when
// the conversion reports a range error, and which numbers cannot leave the 64-bit range at all.
long decimal_magnitude(std::string_view text)
{
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    long magnitude = 0;
    bool seen_nonzero = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        seen_nonzero = seen_nonzero || text[i] != '0';
        if (seen_nonzero && magnitude < 100000)
            ++magnitude;
    }
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        {
            if (!seen_nonzero && text[i] == '0' && magnitude > -100000)
                --magnitude;
            seen_nonzero = seen_nonzero || text[i] != '0';
        }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        for (; i < text.size(); ++i)
            if (exponent < 1000000)
                exponent = exponent * 10 + (text[i] - '0');
        exponent = negative ? -exponent : exponent;
    }
    return magnitude + exponent;
}

bool is_below_one(std::string_view text)
{
    return decimal_magnitude(text) <= 0;
}

template <class F> F from_text(std::string_view text, bool& out_of_range)
{
    F value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    out_of_range = false;
    if (error == std::errc::result_out_of_range)
    {
        bool negative = text[0] == '-';
        if (is_below_one(text))
            value = negative ? -F(0) : F(0);
        else
        {
            value = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
            out_of_range = true;
        }
    }
    return value;
}

struct Scientific
{
    bool negative = false;
    char digits[32]; // only the first digit_count are set
    int digit_count = 0;
    int exponent = 0;
};

// Splits the shortest scientific text ("-1.25e+03") into its digits and exponent.
template <class F> Scientific shortest(F value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    Scientific out;
    const char* p = buffer;
    if (*p == '-')
    {
        out.negative = true;
        ++p;
    }
    for (; p < result.ptr && *p != 'e'; ++p)
        if (*p != '.')
            out.digits[out.digit_count++] = *p;
    ++p;
    bool negative_exponent = *p == '-';
    for (++p; p < result.ptr; ++p)
        out.exponent = out.exponent * 10 + (*p - '0');
    out.exponent = negative_exponent ? -out.exponent : out.exponent;
    return out;
}

char* write_positional(char* out, const Scientific& s)
{
    if (s.negative)
        *out++ = '-';
    if (s.exponent < 0)
    {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -s.exponent - 1; ++i)
            *out++ = '0';
        for (int i = 0; i < s.digit_count; ++i)
            *out++ = s.digits[i];
        return out;
    }
    int whole = s.exponent + 1;
    for (int i = 0; i < whole; ++i)
        *out++ = i < s.digit_count ? s.digits[i] : '0';
    *out++ = '.';
    if (s.digit_count <= whole)
        *out++ = '0';
    for (int i = whole; i < s.digit_count; ++i)
        *out++ = s.digits[i];
    return out;
}

char* write_exponential(char* out, const Scientific& s)
{
    if (s.negative)
        *out++ = '-';
    *out++ = s.digits[0];
    if (s.digit_count > 1)
    {
        *out++ = '.';
        for (int i = 1; i < s.digit_count; ++i)
            *out++ = s.digits[i];
    }
    *out++ = 'e';
    *out++ = s.exponent < 0 ? '-' : '+';
    return std::to_chars(out, out + 8, s.exponent < 0 ? -s.exponent : s.exponent).ptr;
}

template <class F> char* write_writer_float(char* out, F value)
{
    // Fast path: the shortest text in the form the conversion prefers. When that is positional with at most
    // 13 whole digits (a leading exponent of 12 or less) it is already ours, but for a missing ".0"; the
    // conversion picks positional for small magnitudes only down to 1e-4, well inside the -6 bound. From
    // 2^digits up, where every value is whole and neighbours lie more than 1 apart, the positional form
    // spells the exact integer (987654336) instead of the shortest digits padded with zeros (987654340).
    constexpr F exact_whole_limit = static_cast<F>(std::uint64_t{1} << std::numeric_limits<F>::digits);
    if (std::fabs(value) >= exact_whole_limit)
    {
        Scientific s = shortest(value);
        return s.exponent <= 12 ? write_positional(out, s) : write_exponential(out, s);
    }
    char* end = std::to_chars(out, out + float_text_capacity, value).ptr;
    bool has_point = false, has_exponent = false;
    int whole_digits = 0;
    for (const char* p = out; p < end; ++p)
    {
        has_point = has_point || *p == '.';
        has_exponent = has_exponent || *p == 'e';
        whole_digits += !has_point && *p >= '0' && *p <= '9';
    }
    if (!has_exponent && whole_digits <= 13)
    {
        if (!has_point)
        {
            *end++ = '.';
            *end++ = '0';
        }
        return end;
    }
    Scientific s = shortest(value);
    if (s.exponent >= -6 && s.exponent <= 12)
        return write_positional(out, s);
    return write_exponential(out, s);
}

} // namespace

bool parse_number(std::string_view text, bool integral, Number& out)
{
    out.text = text;
    if (integral)
    {
        bool negative = text[0] == '-';
        std::uint64_t value = 0;
        bool fits = true;
        for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i)
        {
            auto digit = static_cast<std::uint64_t>(text[i] - '0');
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            {
                fits = false;
                break;
            }
            value = value * 10 + digit;
        }
        // "-0" is the integer zero: nothing about it is negative.
        if (fits && (!negative || value == 0))
        {
            out.kind = Number::Kind::unsigned_integer;
            out.unsigned_value = value;
            return true;
        }
        if (fits && value <= std::uint64_t{1} << 63)
        {
            out.kind = Number::Kind::negative_integer;
            out.negative_value = static_cast<std::int64_t>(0 - value);
            return true;
        }
        // Integers beyond 64 bits are kept as floating numbers, as the reader of the front end does too.
    }
    out.kind = Number::Kind::floating;
    // Far inside the 64-bit range (about 1e308) the conversion waits until someone asks for the value.
    if (decimal_magnitude(text) < 300)
    {
        out.float_pending = true;
        return true;
    }
    bool out_of_range = false;
    out.float_value = from_text<double>(text, out_of_range);
    return !out_of_range;
}

std::string describe_number(const Number& number)
{
    switch (number.kind)
    {
    case Number::Kind::unsigned_integer:
        return describe_unsigned(number.unsigned_value);
    case Number::Kind::negative_integer:
        return describe_negative(number.negative_value);
    case Number::Kind::floating:
        break;
    }
    return describe_float(to_f64(number));
}

double to_f64(const Number& number)
{
    switch (number.kind)
    {
    case Number::Kind::unsigned_integer:
        return static_cast<double>(number.unsigned_value);
    case Number::Kind::negative_integer:
        return static_cast<double>(number.negative_value);
    case Number::Kind::floating:
        break;
    }
    if (number.float_pending)
    {
        bool out_of_range = false;
        return from_text<double>(number.text, out_of_range);
    }
    return number.float_value;
}

float to_f32(const Number& number)
{
    if (!number.text.empty())
    {
        bool out_of_range = false;
        return from_text<float>(number.text, out_of_range);
    }
    switch (number.kind)
    {
    case Number::Kind::unsigned_integer:
        return static_cast<float>(number.unsigned_value);
    case Number::Kind::negative_integer:
        return static_cast<float>(number.negative_value);
    case Number::Kind::floating:
        break;
    }
    // A value tree keeps only the double. Its shortest text is what the writer would write, so converting
    // that text rounds once and gives what reading the written document would; a cast would round a second
    // time and is undefined beyond the float range, where this gives the text reader's signed infinity.
    double value = to_f64(number);
    if (!std::isfinite(value))
        return static_cast<float>(value);
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    bool out_of_range = false;
    return from_text<float>(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)),
                            out_of_range);
}

char* write_float(char* out, double value)
{
    return write_writer_float(out, value);
}

char* write_float(char* out, float value)
{
    return write_writer_float(out, value);
}

void append_positional_float(std::string& out, double value)
{
    if (!std::isfinite(value))
    {
        out.append(std::isnan(value) ? "NaN" : value < 0 ? "-inf" : "inf");
        return;
    }
    // Positional doubles run from 5e-324 (about 345 characters) to 1.8e308 (311).
    char buffer[400];
    out.append(buffer, write_positional(buffer, shortest(value)));
}

} // namespace base::json
