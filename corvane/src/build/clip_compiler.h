#pragma once
// The clip compiler's entry: one clip of the document into the body of its function, with what the build
// keeps of it. Until the per-clip compiler lands, a stand-in gives every clip a function that plays
// nothing: a tail distance of 0.0, stage 0 and the neutral value of each mixer output. Build thread.

#include "base/src/result.h"
#include "corvane/src/build/compiled_clip.h"
#include "corvane/src/build/head_table.h"
#include "corvane/src/document/document_issue.h"
#include "tarnel/src/hir/builder.h"

#include <unordered_map>

namespace corvane::document
{
struct Document;
}
namespace corvane::document::asset
{
class AssetRegistry;
}
namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build
{

class ParamRegistry;

// One clip's compile, made by the driver: the builder carries the function's name, its result types and
// its four leading parameters.
struct ClipCompileContext
{
    tarnel::hir::HirBuilder builder;
    const document::Document& document;
    const HeadTable& head_table;
    HeadEntry own_head;
    const std::unordered_map<document::ClipId, FunctionId>& clip_functions;
    SharedCompileState& shared;
    const document::asset::AssetRegistry& assets;
    ParamRegistry& param_registry;
    const document::clip::Clip& clip;
    document::ClipId clip_id;
    tarnel::hir::ExprId body_dist;
    tarnel::hir::ExprId trigger_key;
    tarnel::hir::ExprId instance_key;
    tarnel::hir::ExprId tempo;
    bool fixed_parameters = false;
};

// The compiled clip, or the issue of the clip that stopped it.
base::Result<CompiledClip, document::DocumentIssue> compile_clip(ClipCompileContext context);

} // namespace corvane::build
