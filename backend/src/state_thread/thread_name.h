#pragma once
// Naming the calling thread for the system's tools (top, debuggers). Any thread.

#include <string_view>

namespace backend::state_thread
{

// Linux keeps 15 bytes of a thread's name: a longer one is cut there. Log lines carry the full name.
void name_this_thread(std::string_view name);

} // namespace backend::state_thread
