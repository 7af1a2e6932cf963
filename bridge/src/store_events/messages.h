#pragma once
// Texts of the shell's store listeners and window jobs, exactly as logged. Any thread; constants only.

#include <string_view>

namespace bridge::store_events::messages
{

inline constexpr std::string_view log_target = "bridge::store_events";

// Fields "event" and "error". Once the event loop has ended no window is left to tell, so the event is
// dropped rather than treated as a broken invariant.
inline constexpr std::string_view event_not_sent = "Could not send an event to Vessik's windows";

inline constexpr std::string_view settings_changed = "settings_changed";
inline constexpr std::string_view recents_changed = "recents_changed";

} // namespace bridge::store_events::messages
