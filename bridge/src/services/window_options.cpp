/*
 * Turns the JSON arguments of window operations into checked values and stops at the first wrong
 * one, naming it in the error. Small readers each take one text, flag, number or colour. The
 * reader for a new window runs them in a fixed order and fills its builder only after all have
 * passed, so a caller gets either a complete builder or an error.
 */
#include "bridge/src/services/window_options.h"

#include <algorithm>
#include <cmath>

namespace bridge::services
{
namespace window_options
{

using base::json::Value;

base::Unexpected<base::Error> bad(std::string_view argument)
{
    return base::fail_message(std::string(text::bad_window_argument) + std::string(argument));
}

// Brings the three numeric kinds to one type, so that 800 and 800.0 read alike; a value of another
// kind, such as the text "800", gives nothing.
std::optional<double> number_of(const Value& value)
{
    switch (value.kind())
    {
    case Value::Kind::unsigned_integer:
        return static_cast<double>(value.as_unsigned());
    case Value::Kind::negative_integer:
        return static_cast<double>(value.as_negative());
    case Value::Kind::floating:
        return value.as_float();
    default:
        return std::nullopt;
    }
}

// A number from `least` to `most`, rounded up.
std::optional<int> whole_number(const Value& value, int least, int most)
{
    const auto number = number_of(value);
    // NaN has to go here: both comparisons of the range test below are false for it, and
    // converting it to int would be undefined.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // The range is tested after rounding. With 1 to 100000, 0.3 becomes 1 and passes, while
    // 100000.5 becomes 100001 and is refused. The test also keeps the cast to int within range.
    const double rounded = std::ceil(*number);
    if (rounded < least || rounded > most)
        return std::nullopt;
    return static_cast<int>(rounded);
}

// Compares plain ASCII ranges, so the locale has no say and the bytes of a multi-byte UTF-8
// character are refused.
bool is_label_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

base::Result<std::string> text_argument(const Value& args, std::string_view key)
{
    const Value& value = args.member(key);
    if (value.kind() != Value::Kind::string)
        return bad(key);
    return value.as_string();
}

base::Result<bool> flag_argument(const Value& args, std::string_view key)
{
    const Value& value = args.member(key);
    if (value.kind() != Value::Kind::boolean)
        return bad(key);
    return value.as_boolean();
}

base::Result<platform::Rgba> read_colour(const Value& colour)
{
    platform::Rgba rgba;
    // Pairs each JSON name with the byte of `rgba` it fills, so the loop writes straight into the
    // result.
    const std::pair<std::string_view, std::uint8_t*> channels[] = {
        {"red", &rgba.red}, {"green", &rgba.green}, {"blue", &rgba.blue}};
    for (const auto& [name, channel] : channels)
    {
        const auto value = whole_number(colour.member(name), 0, 255);
        // whole_number rounds up, so a difference from the original number reveals a fraction:
        // 127.5 gives 128 and is refused, 255.0 gives 255 and passes. Reading number_of again
        // needs no check, since a whole number came from it.
        if (!value || *number_of(colour.member(name)) != *value)
            return bad("background." + std::string(name));
        *channel = static_cast<std::uint8_t>(*value);
    }
    return rgba;
}

} // namespace window_options

base::Result<std::string> read_window_label(const base::json::Value& args)
{
    return window_options::text_argument(args, "label");
}

// Keeps "no minimum" apart from an error: null succeeds with an empty optional, 0 succeeds with
// the number 0, and a text or a negative width such as -3 fails.
base::Result<std::optional<int>> read_min_width(const base::json::Value& args)
{
    const base::json::Value& width = args.member("width");
    if (width.kind() == base::json::Value::Kind::null)
        return std::optional<int>();
    const auto pixels = window_options::whole_number(width, 0, largest_window_size);
    if (!pixels)
        return window_options::bad("width");
    return std::optional<int>(*pixels);
}

base::Result<platform::WindowBuilder> read_window_options(const base::json::Value& args)
{
    using namespace window_options;
    platform::WindowBuilder builder;
    auto label = text_argument(args, "label");
    // The test for an empty label is needed because all_of is true of an empty range. The limit of
    // 128 counts bytes, which are also characters here, as only ASCII passes.
    if (!label || label->empty() || label->size() > 128 ||
        !std::all_of(label->begin(), label->end(), is_label_character))
        return bad("label");
    auto address = text_argument(args, "address");
    if (!address || !address->starts_with('/'))
        return bad("address");
    auto title = text_argument(args, "title");
    // text_argument has already named the argument in its error, so that error is passed on as it
    // is; the checks that ask for more than the kind build their own.
    if (!title)
        return base::fail(title.error());
    const auto width = whole_number(args.member("size").member("width"), 1, largest_window_size);
    if (!width)
        return bad("size.width");
    const auto height = whole_number(args.member("size").member("height"), 1, largest_window_size);
    if (!height)
        return bad("size.height");
    auto resizable = flag_argument(args, "resizable");
    if (!resizable)
        return base::fail(resizable.error());
    auto theme = text_argument(args, "theme");
    if (!theme || (*theme != "dark" && *theme != "light"))
        return bad("theme");
    auto visible = flag_argument(args, "visible");
    if (!visible)
        return base::fail(visible.error());
    auto background = read_colour(args.member("background"));
    if (!background)
        return base::fail(background.error());

    // Nothing can fail from here on, so the texts can be moved out of their results.
    builder.label = std::move(*label);
    builder.app_path = std::move(*address);
    builder.title = std::move(*title);
    builder.width = *width;
    builder.height = *height;
    builder.resizable = *resizable;
    builder.prefer_dark = *theme == "dark";
    builder.visible = *visible;
    builder.background = *background;
    return builder;
}

} // namespace bridge::services
