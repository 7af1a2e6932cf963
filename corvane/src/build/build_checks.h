#pragma once
// The driver's checks of its own invariants, each stopping with its fixed text; out of the driver so that
// their death tests reach them. Build thread.

#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"

namespace corvane::document
{
struct Document;
}
namespace corvane::document::clip
{
class Clip;
}
namespace tarnel::data_type
{
class Scalar;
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

// Enters a live parameter's default; each id is defined once in a module.
void define_parameter(tarnel::hir::HirModule& module, tarnel::hir::ParamId id,
                      const tarnel::data_type::Scalar& value);

} // namespace corvane::build
