// Parsing and matching log filters. Parsing runs once at set-up; matching on every logging call.

#include "bridge/src/logging/filter.h"

#include "bridge/src/logging/messages.h"

#include <cstdio>

namespace bridge::logging
{
namespace
{

using base::log::Level;

// Strips spaces and tabs only; a line break stays and makes the level or path fail to parse. The
// result is a view into the caller's text.
std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Only `text` is folded, so `lower` must already be lower-case. The folding covers ASCII letters
// and does not depend on the locale.
bool equals_ignoring_case(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Outer nothing: not a level name; inner nothing: "off".
std::optional<std::optional<Level>> read_level(std::string_view text)
{
    constexpr std::pair<std::string_view, Level> levels[] = {
        {"error", Level::error}, {"warn", Level::warn},   {"info", Level::info},
        {"debug", Level::debug}, {"trace", Level::trace},
    };
    for (auto [name, level] : levels)
        if (equals_ignoring_case(text, name))
            return std::optional<Level>(level);
    // An engaged outer optional around an empty inner one, which the caller can tell from the
    // plain nullopt below.
    if (equals_ignoring_case(text, "off"))
        return std::optional<Level>();
    return std::nullopt;
}

bool is_identifier_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One or more non-empty identifiers joined by "::".
bool is_module_path(std::string_view text)
{
    while (true)
    {
        // For "a::b" the first pass stops at 1 and strips three characters, and the second reaches
        // the end. "a::" leaves an empty rest, so end is 0 and the path is refused, as an empty
        // text is.
        std::size_t end = 0;
        while (end < text.size() && is_identifier_char(text[end]))
            ++end;
        if (end == 0)
            return false;
        if (end == text.size())
            return true;
        if (text.substr(end, 2) != "::")
            return false;
        text.remove_prefix(end + 2);
    }
}

// The prefix "a::b" matches "a::b" and "a::b::c" but not "a::bc", since what follows the prefix
// must be "::".
bool prefix_matches(std::string_view prefix, std::string_view target)
{
    return prefix.empty() || (target.starts_with(prefix) &&
                              (target.size() == prefix.size() || target.substr(prefix.size(), 2) == "::"));
}

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text)
    {
        // Unsigned, because a byte from 0x80 up could otherwise be negative, pass for a control
        // character and index `hex` out of range. Such bytes are copied unchanged, while a line
        // feed becomes \x0a.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
        {
            // Keeps the message on one line whatever the variable holds.
            constexpr char hex[] = "0123456789abcdef";
            out.append("\\x").push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
        else
        {
            if (c == '"' || c == '\\')
                out.push_back('\\');
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace

Filter Filter::default_filter()
{
    Filter filter;
    // The empty prefix matches every target.
    filter.directives_.push_back({"", Level::info});
    return filter;
}

std::optional<Level> Filter::level_for(std::string_view target) const
{
    const Directive* best = nullptr;
    // With "info,audio=warn,audio=debug", the target "audio::mixer" gets debug: the longer prefix
    // beats the empty one, and >= lets the later of two equal prefixes win.
    for (const Directive& directive : directives_)
        if ((best == nullptr || directive.prefix.size() >= best->prefix.size()) &&
            prefix_matches(directive.prefix, target))
            best = &directive;
    // A target that is switched off and a target without a match both give nothing.
    return best ? best->level : std::nullopt;
}

base::Result<Filter> parse_filter(std::string_view text)
{
    Filter filter;
    while (true)
    {
        std::size_t comma = text.find(',');
        std::string_view directive = trim_blanks(text.substr(0, comma));
        // Empty pieces are skipped, so "info,,audio=warn" holds two directives.
        if (!directive.empty())
        {
            std::size_t equals = directive.find('=');
            std::string_view prefix = equals == std::string_view::npos
                                          ? std::string_view()
                                          : trim_blanks(directive.substr(0, equals));
            std::string_view level_text =
                equals == std::string_view::npos ? directive : trim_blanks(directive.substr(equals + 1));
            // The split is at the first equals sign, so "a=b=info" leaves "b=info" here. Checking
            // this first gives the more exact reason, before the path or the level is judged.
            if (equals != std::string_view::npos && level_text.find('=') != std::string_view::npos)
                return base::fail_message(std::string(messages::more_than_one_equals) + quoted(directive));
            if (equals != std::string_view::npos && !is_module_path(prefix))
                return base::fail_message(std::string(messages::not_a_module_path) + quoted(prefix));
            std::optional<std::optional<Level>> level = read_level(level_text);
            if (!level)
                return base::fail_message(std::string(messages::unknown_level) + quoted(level_text));
            // The prefix is copied because the views point into the caller's text, which the
            // filter may outlive. "off" is stored as a directive with no level, so it can silence
            // one path under a wider directive.
            filter.directives_.push_back({std::string(prefix), *level});
        }
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    // Reached with no directives for a text such as " , "; a lone "off" counts as one and stays in
    // force.
    if (filter.directives_.empty())
        return Filter::default_filter();
    return filter;
}

Filter filter_from_variable(const std::optional<std::string>& value, std::FILE* error_output)
{
    if (!value)
        return Filter::default_filter();
    // One bad directive discards the whole value: "debug,audio=loud" gives the default filter, not
    // debug.
    base::Result<Filter> parsed = parse_filter(*value);
    if (parsed)
        return std::move(parsed).value();
    // Without a standard error the line is lost; the default filter applies all the same.
    std::string line = std::string(filter_variable) + "=" + quoted(*value) +
                       std::string(messages::not_a_log_filter) + parsed.error().message +
                       std::string(messages::using_default_filter) + "\n";
    std::fwrite(line.data(), 1, line.size(), error_output);
    std::fflush(error_output);
    return Filter::default_filter();
}

} // namespace bridge::logging
