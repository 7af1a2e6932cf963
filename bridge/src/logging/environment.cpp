// Reads the process environment once, on the thread that sets logging up.

#include "bridge/src/logging/environment.h"

#include "bridge/src/logging/filter.h"

#include <cstdlib>

namespace bridge::logging
{
namespace
{

std::optional<std::string> environment_value(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

LogEnvironment LogEnvironment::from_process()
{
    return {environment_value("XDG_STATE_HOME"), environment_value("HOME"),
            environment_value(std::string(filter_variable).c_str()), environment_value("NO_COLOR")};
}

} // namespace bridge::logging
