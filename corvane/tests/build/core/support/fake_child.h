#pragma once
// Fake child clip functions for the core pieces' tests: their tail, stage and output are scripted from the
// body distance, and they report the instance key they were given. Test thread.

#include <cstdint>
#include <optional>

namespace tarnel::hir
{
struct HirFunction;
}

namespace corvane_test
{

// Event codes the fakes emit, beside the lifecycle reports' 0 and 1.
inline constexpr std::int32_t child_key_event = 7;
inline constexpr std::int32_t head_key_event = 8;
inline constexpr std::int32_t head_call_event = 9;

// A child clip function: parameters body distance, trigger key, instance key, tempo and one F32 stream
// input x; results tail = max(distance + body_length, 0), stage 0 once the first frame's distance is at
// most `end_at` (else 2), and one mono output x − distance. Each run reports its instance key (first frame)
// as a child_key_event.
struct ChildScript
{
    float body_length = 0.0f;
    float end_at = -1.0e9f;
};
tarnel::hir::HirFunction fake_child(const ChildScript& script);

// A head function: parameters pos, trigger key, instance key, tempo and one F32 stream input; its result is
// the input (seconds). Each call counts itself in a state cell and reports the count as a head_call_event,
// and its instance key as a head_key_event.
tarnel::hir::HirFunction fake_head_function();

} // namespace corvane_test
