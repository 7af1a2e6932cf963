#pragma once
// The driver's checks of its own invariants, each stopping with its fixed text; out of the driver so that
// their death tests reach them. Build thread.

#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/hir/param_table.h"

#include <utility>
#include <vector>

namespace corvane::document
{
struct Document;
}
namespace corvane::document::clip
{
class Clip;
}
namespace tarnel::hir
{
class HirModule;
}

namespace corvane::build
{

// The smallest instance of the clip whose played clip the document lacks; the clip must hold one.
document::InstanceId smallest_dangling_instance(const document::Document& document,
                                                const document::ClipId& id);

// The clip of a build order, which must be in the document.
const document::clip::Clip& clip_in(const document::Document& document, const document::ClipId& id);

// The parameter table `last` without the ids of `gone` and with the entries of `added`, in one pass: a
// large project's table is not entered entry by entry. Each id is defined once in a module: an id added
// twice, or added while `last` holds it and it is not gone, stops the program.
tarnel::hir::ParamTable
changed_parameters(const tarnel::hir::ParamTable& last, std::vector<tarnel::hir::ParamId> gone,
                   std::vector<std::pair<tarnel::hir::ParamId, tarnel::data_type::Scalar>> added);

} // namespace corvane::build
