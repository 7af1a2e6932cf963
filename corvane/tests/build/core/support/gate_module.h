#pragma once
// A parent clip function that gates one fake child (fake_child.h) through the shared core pieces, compiled
// for the instance gate's tests. Its results: gate tail, gate stage, gate output (mono), the started cell as
// an I32 and the lifecycle cell. Test thread.

#include "corvane/src/build/head_table.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/tests/build/core/support/core_run.h"
#include "corvane/tests/build/core/support/fake_child.h"
#include "tarnel/src/hir/id.h"

#include <optional>

namespace corvane_test
{

inline constexpr tarnel::hir::FunctionId gate_parent_function(1);
// The function a head duration of the child names.
inline constexpr tarnel::hir::FunctionId gate_head_function(3);
// The child's input, which the head function takes as its length in seconds.
inline constexpr float gate_head_seconds = 0.0123f;

std::optional<CompiledModule> compile_gate(const corvane::build::HeadDuration& head,
                                           const ChildScript& script,
                                           const corvane::document::InstanceId& child_instance,
                                           float sample_rate);

} // namespace corvane_test
