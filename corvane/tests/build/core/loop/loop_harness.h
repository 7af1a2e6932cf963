#pragma once
// A loop clip function for the loop body's tests: the loop's cells, slot keys and variables declared as the
// loop core declares them, the previous slot played over the whole block, and the pass placed in a while
// loop on "loop_keep_going"; its child a stateful fake with a scripted head, body and tail. Test thread.

#include "corvane/src/document/uuid_id.h"
#include "corvane/tests/build/core/support/core_run.h"
#include "tarnel/src/hir/id.h"

#include <cstdint>
#include <optional>

namespace corvane_test
{

inline constexpr tarnel::hir::FunctionId loop_function(1);
inline constexpr tarnel::hir::FunctionId loop_child_function(2);

// The child's own distance to its body start is latched at its first call after a reset and then falls by
// one per frame. It sounds from `head` frames before its body start to `body + tail` frames after it, with
// the value (frames since its head began) + 1, and gives stage 0 once a call starts past its sound.
struct LoopChildScript
{
    std::int32_t head = 0;
    std::int32_t body = 0;
    std::int32_t tail = 0;
};

struct LoopSetup
{
    LoopChildScript child;
    // The child's head as the loop sees it, in seconds; none for no head.
    std::optional<double> head_seconds;
    // The condition holds while the body distance is above this; none: always true; NaN: always false.
    std::optional<float> condition_above;
    // Count mode with this count, raised by count_raise where the body distance is at most
    // `count_raised_below`.
    std::optional<std::int32_t> count;
    std::optional<float> count_raised_below;
    // The child gives notes (none) instead of mono audio, and the loop merges them.
    bool notes = false;
};

inline constexpr std::int32_t count_raise = 5;
// The passes of one block the harness allows before it ends the block's while loop.
inline constexpr std::int32_t pass_cap = 64;

// The instance the loop plays.
corvane::document::InstanceId loop_child_instance();

// The module of the loop function and its child, compiled for `sample_rate`. The loop's results: its tail
// (F32 stream), its stage, output 0 (mono), "loop_last_read_count" (or the count mode's −2147483648 without
// one), the passes of the block (counted in a state cell) and "loop_vetoed" as an I32.
std::optional<CompiledModule> compile_loop(const LoopSetup& setup, float sample_rate);

} // namespace corvane_test
