/*
 * Declares the functions that Processor::process calls for kinds 0 to 5, 39 to 41, 43 and 44. Each
 * reports through a RunResult, whereas the element-wise kernels return nothing and are wrapped
 * into a success by the caller. The four routing entries return success or end in a fatal stop, so
 * bad ports do not show up in their result.
 */
#pragma once
// The entry of each standard routing, source, state, event and level processor, as Processor::process calls
// it with the payload values it needs. Audio thread.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/error.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"

#include <cstdint>

namespace tarnel::standard
{

run::RunResult constant(const data_type::Scalar& value, const run::ProcessorCtx& ctx) noexcept;
run::RunResult merge(const run::ProcessorCtx& ctx) noexcept;
run::RunResult split(const run::ProcessorCtx& ctx) noexcept;
run::RunResult channel(std::uint64_t index, const run::ProcessorCtx& ctx) noexcept;
// The element type comes from the payload, whereas merge reads it from output 0.
run::RunResult splice_at(data_type::PrimitiveType element, const run::ProcessorCtx& ctx) noexcept;
run::RunResult event_merge(const run::ProcessorCtx& ctx) noexcept;
run::RunResult random_bool(const run::ProcessorCtx& ctx) noexcept;
run::RunResult hash_float_uniform(const run::processors::HashFloatUniform& payload,
                                  const run::ProcessorCtx& ctx, run::Arena& arena) noexcept;
run::RunResult latch(data_type::Timing timing, const run::ProcessorCtx& ctx,
                     run::ProcessorState* state) noexcept;
run::RunResult rms(const run::ProcessorCtx& ctx) noexcept;
run::RunResult peak(const run::ProcessorCtx& ctx) noexcept;

} // namespace tarnel::standard
