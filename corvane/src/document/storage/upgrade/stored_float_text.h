// The text warnings give a stored float: its own shortest text ("2.4", "nan", "-inf"), not that of its
// widening to a double.

#pragma once

#include <charconv>
#include <string>

namespace corvane::document::storage::upgrade
{

inline std::string float_text(float value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, error == std::errc() ? end : buffer);
}

} // namespace corvane::document::storage::upgrade
