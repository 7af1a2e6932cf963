#pragma once
// The texts of the resample window's and resample stream's failures, exactly as the system prints them.
// Constants only; any thread.

#include <string_view>

namespace wobrix::io::stream::messages
{

inline constexpr std::string_view window_overflowed = "the resample window overflowed";
inline constexpr std::string_view position_unknown =
    "the source position is unknown after a failed seek; seek again";
inline constexpr std::string_view position_overflows = "the resample position overflows isize";
inline constexpr std::string_view seek_overflows_u64 = "the seek target overflows u64";
inline constexpr std::string_view seek_overflows_isize = "the seek target overflows isize";
// A stop: only a resampler outside the design limits could reach it.
inline constexpr std::string_view window_span_overflows =
    "the window spans the kernel's taps and resample_window::SPAN more frames";

} // namespace wobrix::io::stream::messages
