#pragma once
// What the clip's function reports of its progress beyond its core's stage: tail gates that keep the stage
// at 1 or more while a device's tail still sounds in an audio output, and the once-per-run report that the
// clip stopped playing. Build thread.

#include "tarnel/src/hir/id.h"

#include <span>

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{

struct ClipCompileContext;

// The clip's stage: the core's, raised to 1 while any audio output (`outputs`, the mixer's, in its output
// order) is active, when an active filter, distortion, bitcrusher, chorus, flanger, delay or subtractive
// device sits anywhere in the mixer. Without such a device or an audio output, the core's stage itself.
tarnel::hir::ExprId compile_tail_gates(ClipCompileContext& context, tarnel::hir::ExprId core_stage,
                                       std::span<const tarnel::hir::ExprId> outputs);

// Emits the stopped-playing event (5) in the first block of the run whose clip stage is not 2, and never
// again in that run.
void compile_playing_states(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId clip_stage);

} // namespace corvane::build
