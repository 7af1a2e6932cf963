#pragma once
// The process conflation's log lines and stop messages, exactly as printed.

#include <string_view>

namespace backend::process_conflation::messages
{

inline constexpr std::string_view log_target = "vessik::process_conflation";

// "{}": the acknowledgement time-out in its short form.
inline constexpr std::string_view not_acknowledged =
    "the frontend didn't acknowledge a process snapshot within {}; sending the next regardless";

inline constexpr std::string_view events_go_out_as_events = "a snapshot's events go out as events";
inline constexpr std::string_view value_fits_kind = "a reading's value has the shape its kind reads";

} // namespace backend::process_conflation::messages
