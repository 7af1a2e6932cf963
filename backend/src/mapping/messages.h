#pragma once
// The mapping's log lines and stop messages, exactly as printed. The ones that take values are printf
// formats.

#include <string_view>

namespace backend::mapping::messages
{

inline constexpr std::string_view log_target = "vessik::mapping";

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

// The clip views. Fields "clip" and "frames".
inline constexpr std::string_view asset_too_long = "audio asset is too long for Vessik to address";
// Fields "clip" and "end".
inline constexpr std::string_view range_too_long = "audio clip range is too long for Vessik to address";
inline constexpr std::string_view modulator_param_resolved = "a modulator resolves every param it declares";
inline constexpr std::string_view listed_input_held = "every input the clip lists has its record";
inline constexpr std::string_view listed_modulator_held = "every modulator the patch lists has its record";
inline constexpr std::string_view listed_channel_held = "every channel the mixer lists has its record";

} // namespace backend::mapping::messages
