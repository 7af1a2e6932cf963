#pragma once
// Which log events pass: directives, each a level for every target or for a module-path prefix, read from
// one environment variable at set-up. Immutable once built; any thread may ask.

#include "base/src/log.h"
#include "base/src/result.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge::logging
{

// The environment variable that sets the filter.
inline constexpr std::string_view filter_variable = "VESSIK_LOG";

class Filter
{
public:
    // Level info and above for every target.
    static Filter default_filter();

    // The most verbose level that passes for `target`, or nothing when its events are off.
    std::optional<base::log::Level> level_for(std::string_view target) const;
    bool passes(base::log::Level level, std::string_view target) const
    {
        std::optional<base::log::Level> most = level_for(target);
        return most && level <= *most;
    }

private:
    struct Directive
    {
        std::string prefix; // empty: every target
        std::optional<base::log::Level> level;
    };

    friend base::Result<Filter> parse_filter(std::string_view text);
    std::vector<Directive> directives_;
};

// Directives separated by commas, each "level" or "module::path=level"; levels trace, debug, info, warn,
// error and off, in any case. A prefix matches its own path and the paths below it at "::"; the longest
// matching prefix decides, a later directive over an earlier one with the same prefix; a target no directive
// matches is off. A text with no directive at all gives the default filter.
base::Result<Filter> parse_filter(std::string_view text);

// The filter set-up uses: the variable's value parsed, or the default when it is unset or does not parse; in
// the second case one line on `error_output` names the variable, quotes the value and gives the reason.
Filter filter_from_variable(const std::optional<std::string>& value, std::FILE* error_output);

} // namespace bridge::logging
