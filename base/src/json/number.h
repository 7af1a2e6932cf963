#pragma once
// JSON numbers: the three kinds a number is read as, their conversion to the number types of records, and
// the float texts of the writers and error descriptions. Any thread; no state.

#include "base/src/json/messages.h"
#include "base/src/result.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace base::json
{

// A number as read: written without fraction or exponent it is an unsigned or a negative integer when it
// fits 64 bits, every other number is floating. `text` keeps the digits as written while the source lives
// (empty for numbers of a value tree) so that a 32-bit float is rounded once, from the text.
struct Number
{
    enum class Kind : std::uint8_t
    {
        unsigned_integer,
        negative_integer,
        floating,
    };

    Kind kind = Kind::unsigned_integer;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    // For a floating number: its value, unless `float_pending` says it is still to be converted from `text`
    // (the reader converts only when needed, as a 32-bit float is converted from the text anyway).
    double float_value = 0.0;
    bool float_pending = false;
    std::string_view text;
};

// `text` follows the JSON number grammar (the reader checked it). False: beyond the 64-bit float range.
bool parse_number(std::string_view text, bool integral, Number& out);

std::string describe_number(const Number& number);
// The nearest 64-bit float (the reader has already refused numbers beyond its range).
double to_f64(const Number& number);
// The nearest 32-bit float: beyond its range gives an infinity, below it a zero, both with the sign. A
// number of a value tree converts as the text the writer would write for it.
float to_f32(const Number& number);

// Integers refuse fractions and exponents (invalid type) and values beyond T (invalid value).
template <class T> Result<T> to_integer(const Number& number, std::string_view expected)
{
    static_assert(std::is_integral_v<T>);
    switch (number.kind)
    {
    case Number::Kind::floating:
        return fail_message(invalid_type(describe_float(to_f64(number)), expected));
    case Number::Kind::unsigned_integer:
        if (number.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return fail_message(invalid_value(describe_unsigned(number.unsigned_value), expected));
        return static_cast<T>(number.unsigned_value);
    case Number::Kind::negative_integer:
        if constexpr (std::is_unsigned_v<T>)
            return fail_message(invalid_value(describe_negative(number.negative_value), expected));
        else
        {
            if (number.negative_value < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
                return fail_message(invalid_value(describe_negative(number.negative_value), expected));
            return static_cast<T>(number.negative_value);
        }
    }
    return fail_message(invalid_type(describe_number(number), expected));
}

// Room write_float needs at `out`.
inline constexpr std::size_t float_text_capacity = 48;
// Shortest text that reads back to the same value at its own width: positional with a fraction part ("20.0")
// while the leading digit's exponent lies in -6..12, else "1e-7", "1.5e+13". Finite values only; returns
// the end of the text.
char* write_float(char* out, double value);
char* write_float(char* out, float value);
// The shortest round-trip digits, always positional, whole values ending in ".0" (error descriptions).
void append_positional_float(std::string& out, double value);

} // namespace base::json
