// The stand-in clip compiler: a function that plays nothing, of the types the driver declared.

#include "corvane/src/build/clip_compiler.h"

#include "corvane/src/build/combine.h"
#include "corvane/src/document/clip/clip.h"

#include <utility>
#include <vector>

namespace corvane::build
{

base::Result<CompiledClip, document::DocumentIssue> compile_clip(ClipCompileContext context)
{
    tarnel::hir::HirBuilder& builder = context.builder;
    std::vector<tarnel::hir::ExprId> results;
    // The tail has begun and the clip is silent: nothing of it is left to play.
    results.push_back(
        builder.push_expr(tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({0.0f})}));
    results.push_back(builder.push_expr(
        tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({std::int32_t{0}})}));
    const document::clip::mixer::Mixer& mixer = context.clip.mixer;
    for (const document::ChannelId& output : mixer.outputs)
        results.push_back(combine_node(mixer.channel(output)->output_type(), builder));

    CompiledClip compiled;
    compiled.record.core = CoreSummary{static_cast<std::uint8_t>(context.clip.core.kind()), 0};
    compiled.function = std::move(builder).finish(std::move(results));
    return compiled;
}

} // namespace corvane::build
