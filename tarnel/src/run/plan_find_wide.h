#pragma once
// The execution plan's searches of a comparison's stream, a whole vector of frames per comparison on a
// processor with AVX-512.

#include "tarnel/src/run/plan.h"

#include <cstddef>

namespace tarnel::run
{

// The search of comparison kind `kind` (Equal, NotEqual and the four orderings) over `element`, comparing
// sixteen (32-bit) or eight (64-bit) frames at once, with the kind's one-element results (IEEE on floats);
// null when the processor lacks AVX-512 or the kind or type has none. Any thread.
FindKernel wide_find_kernel(std::size_t kind, data_type::PrimitiveType element) noexcept;

} // namespace tarnel::run
