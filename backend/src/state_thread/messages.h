/*
 * Holds the fixed texts as views of string literals, which last for the whole program, so any
 * thread can use them without a copy, even during shutdown; query_jobs.cpp logs its refused
 * queries under log_target.
 */
#pragma once
// The state thread's stop messages and log lines, exactly as printed.

#include <string_view>

namespace backend::state_thread::messages
{

inline constexpr std::string_view log_target = "vessik::state_thread";

inline constexpr std::string_view spawn_failed = "Could not spawn Vessik's state thread";
inline constexpr std::string_view build_panicked = "a panicking build aborts the process";
inline constexpr std::string_view join_failed = "Could not wait for Vessik's state thread to end";
inline constexpr std::string_view thread_panicked = "a panicking state thread aborts the process";
inline constexpr std::string_view reply_channel_closed =
    "the state thread runs until the app's event loop has ended";
inline constexpr std::string_view panicked_line = "Vessik's state thread panicked; aborting";

} // namespace backend::state_thread::messages
