#pragma once
// Death-test patterns: an exact stop message turned into a regular expression that matches it whole, on its
// own line (the stop prints the call site on the next line, after "  at ").

#include <string>
#include <string_view>

namespace vessik_testing
{

inline std::string stop_pattern(std::string_view message)
{
    std::string pattern = "^";
    for (char c : message)
    {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "\n  at ";
}

} // namespace vessik_testing
