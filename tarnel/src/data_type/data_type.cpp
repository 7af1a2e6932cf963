// Text and debug forms of data types. Any thread; allocates nothing.

#include "tarnel/src/data_type/data_type.h"

#include <charconv>

namespace tarnel::data_type
{
namespace
{

// Builds both text forms piece by piece in a ShortText returned by value, and tells a vector from
// a single element by whether a width is present, so a one-lane vector still shows its lane count.
void append_decimal(ShortText& out, std::uint16_t value) noexcept
{
    // A 16-bit value has at most five digits (65535), so to_chars cannot run out of room.
    char digits[8];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

} // namespace

ShortText text(const DataType& type) noexcept
{
    ShortText out;
    out.append(text(type.element()));
    if (auto width = type.width())
    {
        out.append("<");
        append_decimal(out, *width);
        out.append(">");
    }
    return out;
}

ShortText debug_text(const DataType& type) noexcept
{
    ShortText out;
    auto width = type.width();
    out.append(width ? "Vector(" : "Primitive(");
    out.append(debug_text(type.element()));
    if (width)
    {
        out.append(", ");
        append_decimal(out, *width);
    }
    out.append(")");
    return out;
}

} // namespace tarnel::data_type
