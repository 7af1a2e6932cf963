#pragma once
// The execution plan's direct stream kernels of the arithmetic kinds: the loops of their processors' kernels
// on two operands read as runs or single values, without the stage's views. Defined with the kernels.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/run/plan.h"

namespace tarnel::standard
{

enum class PlannedArithmetic : std::uint8_t
{
    add,
    mul,
    min,
    max,
    sub,
    div,
};

// Any thread. The kind's stream kernel over `element`, or null for an element type it does not take.
run::StreamKernel arithmetic_stream_kernel(PlannedArithmetic kind, data_type::PrimitiveType element) noexcept;

} // namespace tarnel::standard
