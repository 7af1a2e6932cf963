#pragma once
// Head functions of the build's tests, run on the machine: the head function a HeadDurationState holds is
// called from a clip-shaped wrapper (function 1) with "pos" = minus the body distance, the keys, the tempo
// and the inputs it lists, and its seconds come out as the wrapper's third result, so that run_value reads
// them. Fake child head functions report one of their arguments as seconds. Test thread.
//
// Usage: HeadDurationState state(clip, id, document, heads, document.assets);
//        HeadFunction f = state.new_head_function(); ... HeadDuration head = std::move(f).finish(r, false,
//        0); tarnel::hir::HirModule module = head_module(state, head); add_fake_child_head(module, 77,
//        {f32s}, ChildReport::tempo); std::vector<float> seconds = run_value(module, setting);

#include "corvane/src/build/head_duration.h"
#include "tarnel/src/hir/module.h"

#include <cstdint>
#include <vector>

namespace corvane_test
{

// Function 1 calling the state's pending head function (declared under its id) with one wrapper parameter
// per input the head lists, typed by the clip's input kinds.
tarnel::hir::HirModule head_module(corvane::build::HeadDurationState& state,
                                   const corvane::build::HeadDuration& head);

// What a fake child head function gives as its seconds.
enum class ChildReport
{
    pos,
    // The key minus `expected_key`, as f32: 0 when the child got the expected key.
    trigger_key,
    instance_key,
    tempo,
    // Its input parameter at `input`, as f32.
    input,
};

// A head function under `id` with the four parameters and one per element of `inputs` (streams of these
// element types), reporting one of them.
void add_fake_child_head(tarnel::hir::HirModule& module, tarnel::hir::FunctionId id,
                         const std::vector<tarnel::data_type::PrimitiveType>& inputs, ChildReport report,
                         std::int64_t expected_key = 0, std::size_t input = 0);

} // namespace corvane_test
