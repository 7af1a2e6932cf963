#pragma once
// A module's parameters with their defaults, in ascending id order. One contiguous list rather than a node
// per entry: a large project's module holds tens of thousands, and a build copies and frees the table as a
// whole each time. Plain value; any thread that owns it.

#include "base/src/flat_map.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/id.h"

namespace tarnel::hir
{

using ParamTable = base::FlatMap<ParamId, data_type::Scalar>;

} // namespace tarnel::hir
