#pragma once
// Death-test patterns for the run time's tests: an exact stop message turned into a regular expression that
// matches it whole, on its own line.

#include <string>

namespace tarnel_test
{

inline std::string stop_pattern(const std::string& message)
{
    std::string pattern = "^";
    for (char c : message)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "\n  at ";
}

} // namespace tarnel_test
