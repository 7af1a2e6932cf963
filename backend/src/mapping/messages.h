#pragma once
// The mapping's log lines and stop messages, exactly as printed. The ones that take values are printf
// formats.

#include <string_view>

namespace backend::mapping::messages
{

inline constexpr std::string_view log_target = "vessik::mapping";

// Fields "clip" and "reason".
inline constexpr std::string_view unexplained_timing = "No diagnostic explains an unknown clip timing";

inline constexpr std::string_view tempi_fit_u32 = "a document's tempi fit a u32";
inline constexpr std::string_view instance_timing_listed =
    "an instance's timing indexes a record of the table";

// The channel, device parameter and context views.
inline constexpr std::string_view param_described = "a device describes every param it lists";
inline constexpr std::string_view param_held = "a device holds a value for every param it lists";
// The key, the value and the default as debug texts.
inline constexpr const char* param_kind_mismatch =
    "device param `%s` holds %s with default %s, of another kind than it declares";
// The rate.
inline constexpr const char* positive_drag_rate = "a drag moves at a positive rate, not %s";
inline constexpr std::string_view depth_label = "a depth unit always has a label";
inline constexpr std::string_view step_types_listed = "every step has its output type";
inline constexpr std::string_view context_declared = "a context takes a decimal within a declared range";

} // namespace backend::mapping::messages
