#pragma once
// The stop texts of program validation, exactly as printed. Compiling thread.

namespace tarnel::compile::messages
{

inline constexpr const char* queued_entry_has_state = "a queued entry has a state";

} // namespace tarnel::compile::messages
