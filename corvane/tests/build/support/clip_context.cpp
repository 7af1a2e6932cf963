// The clip compiler tests' context harness.

#include "corvane/tests/build/support/clip_context.h"

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "tarnel/src/hir/builder.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvane_test
{

using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::Ty;

namespace
{

// Builds one function around a value under test and runs it. The constructor adds the parameters
// to a fresh builder and moves it into the compile context, through which the test adds its
// expressions. Finishing consumes that builder and wraps the function in a module, which is then
// compiled and run. A harness therefore finishes once, after all compiling. The result types
// declared here must match, in order, the values passed at the finish.
tarnel::hir::HirBuilder clip_builder()
{
    return tarnel::hir::HirBuilder("bound", {Ty::scalar(PrimitiveType::f32, Timing::stream),
                                             Ty::scalar(PrimitiveType::i32, Timing::uniform),
                                             Ty::scalar(PrimitiveType::f32, Timing::stream)});
}

} // namespace

// The clip must be in the document, as it is looked up with at().
ClipContextHarness::ClipContextHarness(const corvane::document::Document& document,
                                       corvane::document::ClipId clip, bool fixed,
                                       corvane::build::ParamRegistry* registry)
{
    tarnel::hir::HirBuilder builder = clip_builder();
    // The order of these four calls is the order of the function's parameters.
    const auto body = builder.add_param(Ty::scalar(PrimitiveType::f32, Timing::stream), "body_dist");
    const auto trigger = builder.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
    const auto instance = builder.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
    const auto tempo = builder.add_param(Ty::scalar(PrimitiveType::f32, Timing::stream), "tempo");
    // The builder moves into the context, so later expressions go through context_->builder and
    // not the local one.
    context_.emplace(std::move(builder), document, heads_, corvane::build::HeadEntry{}, functions_, shared_,
                     document.assets, registry != nullptr ? *registry : own_registry_,
                     document.clips.at(clip), clip, body, trigger, instance, tempo, fixed);
}

tarnel::hir::HirModule ClipContextHarness::finish(tarnel::hir::ExprId value,
                                                  corvane::document::ValueKind kind)
{
    tarnel::hir::HirBuilder& builder = context_->builder;
    // The third result is declared as an F32 stream. A decimal already fits and goes out
    // unchanged, while other kinds need the cast.
    if (kind != corvane::document::ValueKind::decimal)
        value = builder.let_named_in_body(
            Ty::scalar(PrimitiveType::f32, Timing::stream),
            builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}, value}),
            "as_f32");
    const auto tail =
        builder.push_expr(tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({0.0f})});
    const auto stage = builder.push_expr(
        tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({std::int32_t{0}})});
    tarnel::hir::HirModule module;
    module.declare_function(tarnel::hir::FunctionId(1));
    // The results follow the declared order: tail, stage, value. The id is the one that run_value
    // asks for.
    module.define_function(tarnel::hir::FunctionId(1), std::move(builder).finish({tail, stage, value}));
    // Read after compiling, when the context has gathered the parameters that the function refers
    // to.
    for (const auto& [param, initial] : context_->live_parameters)
        module.parameters.emplace(param, initial);
    return module;
}

std::vector<float> run_value(const tarnel::hir::HirModule& module, const ClipRunSetting& setting)
{
    std::optional<tarnel::program::Program> program =
        lower_and_compile(module, {setting.block_frames, setting.sample_rate});
    // A failed compile gives no samples, which a caller cannot tell from a run of no blocks.
    if (!program)
        return {};
    return run_value(*program, setting);
}

std::vector<float> run_value(const tarnel::program::Program& program, const ClipRunSetting& setting)
{
    const ClipRun run = run_function(program, tarnel::hir::FunctionId(1), {1}, setting);
    std::vector<float> values;
    // Blocks are joined in run order: two blocks with 4 samples in their first output give 8
    // values.
    for (const ClipBlock& block : run.blocks)
        values.insert(values.end(), block.outputs[0].begin(), block.outputs[0].end());
    return values;
}

} // namespace corvane_test
