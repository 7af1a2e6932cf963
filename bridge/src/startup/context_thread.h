#pragma once
// Building the application context on a thread of its own with an 8 MiB stack, which the context's creation
// may need, while the calling thread waits. Start-up's main thread.

#include "base/src/move_only_function.h"
#include "bridge/src/context/app_context.h"

#include <cstddef>

namespace bridge::startup
{

using ContextBuilder = base::MoveOnlyFunction<context::AppContext()>;

inline constexpr std::size_t context_thread_stack_bytes = std::size_t{8} << 20;
// The process's status when the builder throws.
inline constexpr int context_panic_status = 101;

// The builder's context. A builder that throws ends the process at once with status 101 after one line on
// standard error; a thread that cannot be started stops the program.
context::AppContext create_context_on_thread(ContextBuilder build);

} // namespace bridge::startup
