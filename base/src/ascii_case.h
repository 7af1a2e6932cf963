#pragma once
// Letter case of ASCII text, for names and keywords that match in any case (URI schemes, host names, key
// names). Other bytes, UTF-8 ones included, compare as they are. Any thread.

#include <algorithm>
#include <string_view>

namespace base
{

constexpr char ascii_lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

} // namespace base
