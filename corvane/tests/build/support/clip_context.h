#pragma once
// A clip compile context for the clip compiler's tests: one clip of a document with a builder that holds the
// four clip-function parameters, so that a test can compile the patch and a binding, then finish the
// function with the bound value as its one output and run it. Test thread.
//
// Usage: ClipContextHarness h(document, clip, /*fixed=*/true);
//        compile_patch(h.context());
//        ExprId value = *compile_binding(h.context(), target, binding, nullptr);
//        std::vector<float> samples = run_value(h.finish(value), setting);

#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/param_registry.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/value_kind.h"
#include "corvane/tests/build/support/run_clip.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace corvane_test
{

class ClipContextHarness
{
public:
    // The registry outlives the harness when given; otherwise the harness keeps its own.
    ClipContextHarness(const corvane::document::Document& document, corvane::document::ClipId clip,
                       bool fixed, corvane::build::ParamRegistry* registry = nullptr);

    corvane::build::ClipCompileContext& context() { return *context_; }

    // The function with results 0.0, stage 0 and `value` as an F32 stream (a Bool as 0 or 1, an I32 widened),
    // as function 1 of a module holding the clip's live parameters.
    tarnel::hir::HirModule finish(tarnel::hir::ExprId value, corvane::document::ValueKind kind);

private:
    corvane::build::HeadTable heads_;
    std::unordered_map<corvane::document::ClipId, tarnel::hir::FunctionId> functions_;
    corvane::build::SharedCompileState shared_;
    corvane::build::ParamRegistry own_registry_;
    std::optional<corvane::build::ClipCompileContext> context_;
};

// The module's function 1 run over `setting.blocks` blocks: its third result, block after block. The
// program form saves compiling again for runs of one engine setting.
std::vector<float> run_value(const tarnel::hir::HirModule& module, const ClipRunSetting& setting);
std::vector<float> run_value(const tarnel::program::Program& program, const ClipRunSetting& setting);

} // namespace corvane_test
