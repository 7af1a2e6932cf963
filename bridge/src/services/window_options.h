#pragma once
// Reads the arguments of the page's window operations: the window a call names, the minimum width and the
// options of a window the page creates. GTK-free; any thread.

#include "base/src/json/value.h"
#include "base/src/result.h"
#include "bridge/src/platform/app.h"

#include <optional>
#include <string>
#include <string_view>

namespace bridge::services
{

namespace text
{
// Each followed by the argument's name.
inline constexpr std::string_view bad_window_argument = "a window operation's argument is missing or wrong: ";
} // namespace text

// The largest size, in logical pixels, a page may ask of a window.
inline constexpr int largest_window_size = 100000;

// "label": the window a call concerns.
base::Result<std::string> read_window_label(const base::json::Value& args);

// "width": a number of logical pixels, rounded up; null for none.
base::Result<std::optional<int>> read_min_width(const base::json::Value& args);

// {label, address, title, size: {width, height}, resizable, theme: "dark" | "light", visible, background:
// {red, green, blue}}. A label is letters, digits and "-", "/", ":", "_"; the address a path on our origin.
base::Result<platform::WindowBuilder> read_window_options(const base::json::Value& args);

} // namespace bridge::services
