#pragma once
// Sends one event to every window, logging the refusal of an event loop that has ended. Any thread.

#include "bridge/src/platform/emitter.h"

#include <string>
#include <string_view>

namespace bridge::store_events
{

void emit_to_all_windows(const platform::Emitter& emitter, std::string_view name, std::string payload);

} // namespace bridge::store_events
