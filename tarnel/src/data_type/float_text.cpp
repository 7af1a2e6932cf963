// Float literal text: shortest round-trip digits from std::to_chars, laid out positionally or in exponent
// form. Any thread; allocates nothing.

#include "tarnel/src/data_type/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tarnel::data_type
{
namespace
{

// The shortest significant digits of a finite value and its decimal exponent: value = d.ddd × 10^exponent.
struct Digits
{
    bool negative = false;
    char digits[32] = {};
    std::size_t count = 0;
    int exponent = 0;
};

template <class Float> Digits shortest_digits(Float value) noexcept
{
    // Scientific format without a precision yields the shortest digits that read back as the same Float,
    // computed for Float's own precision (so an F32 is never widened first).
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    Digits out;
    const char* p = text;
    if (*p == '-')
    {
        out.negative = true;
        ++p;
    }
    for (; p < result.ptr && *p != 'e'; ++p)
        if (*p != '.')
            out.digits[out.count++] = *p;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, out.exponent);
    return out;
}

void append_repeated(ShortText& out, char c, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        out.append(std::string_view(&c, 1));
}

void append_exponent_form(ShortText& out, const Digits& d) noexcept
{
    out.append(std::string_view(d.digits, 1));
    if (d.count > 1)
    {
        out.append(".");
        out.append(std::string_view(d.digits + 1, d.count - 1));
    }
    char exponent[8];
    auto result = std::to_chars(exponent, exponent + sizeof exponent, d.exponent);
    out.append("e");
    out.append(std::string_view(exponent, static_cast<std::size_t>(result.ptr - exponent)));
}

// Always carries a point with at least one digit after it, so no ".0" needs adding afterwards.
void append_positional_form(ShortText& out, const Digits& d) noexcept
{
    std::string_view digits(d.digits, d.count);
    long integer_digits = static_cast<long>(d.exponent) + 1;
    if (integer_digits <= 0)
    {
        out.append("0.");
        append_repeated(out, '0', static_cast<std::size_t>(-integer_digits));
        out.append(digits);
    }
    else if (static_cast<std::size_t>(integer_digits) >= d.count)
    {
        out.append(digits);
        append_repeated(out, '0', static_cast<std::size_t>(integer_digits) - d.count);
        out.append(".0");
    }
    else
    {
        auto split = static_cast<std::size_t>(integer_digits);
        out.append(digits.substr(0, split));
        out.append(".");
        out.append(digits.substr(split));
    }
}

template <class Float>
ShortText format_float(Float value, Float exponent_above, Float exponent_below) noexcept
{
    ShortText out;
    if (std::isnan(value))
    {
        out.append("NaN");
        return out;
    }
    if (std::isinf(value))
    {
        out.append(value < 0 ? "-inf" : "inf");
        return out;
    }
    Digits d = shortest_digits(value);
    if (d.negative)
        out.append("-");
    Float magnitude = std::fabs(value);
    if (magnitude >= exponent_above || (magnitude != 0 && magnitude < exponent_below))
        append_exponent_form(out, d);
    else
        append_positional_form(out, d);
    return out;
}

} // namespace

ShortText float_text(float value) noexcept
{
    return format_float(value, 1e16f, 1e-4f);
}

ShortText float_text(double value) noexcept
{
    return format_float(value, 1e16, 1e-4);
}

} // namespace tarnel::data_type
