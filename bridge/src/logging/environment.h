#pragma once
// The environment variables logging reads, taken once at set-up; tests build their own.

#include <optional>
#include <string>

namespace bridge::logging
{

struct LogEnvironment
{
    std::optional<std::string> state_home; // XDG_STATE_HOME
    std::optional<std::string> home;       // HOME
    std::optional<std::string> filter;     // VESSIK_LOG
    std::optional<std::string> no_color;   // NO_COLOR

    static LogEnvironment from_process();
};

} // namespace bridge::logging
