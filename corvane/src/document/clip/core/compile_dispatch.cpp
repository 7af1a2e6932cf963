// The one switch over core kinds that compiles a core into its clip's function.

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/clip/core/core_nodes.h"

#include <utility>

namespace corvane::document::clip::core
{

namespace
{

using tarnel::hir::HirBuilder;

// What a core whose compiler is not built yet gives: its tail has begun, it does not play, and every
// output it has carries its type's neutral value.
build::CompiledCore silent_core(const AnyClipCore& core, HirBuilder& builder,
                                const build::CoreCompileContext& context)
{
    build::CompiledCore compiled;
    compiled.summary = build::CoreSummary{static_cast<std::uint8_t>(core.kind()), 0};
    for (const data_type::ChannelType type : context.instance_output_types)
        compiled.instance_outputs.push_back(build::combine_node(type, builder));
    compiled.tail = nodes::f32_literal(builder, 0.0f);
    compiled.stage = nodes::i32_literal(builder, 0);
    return compiled;
}

} // namespace

build::CompiledCore AnyClipCore::compile(tarnel::hir::HirBuilder& builder, build::CoreCompileContext context,
                                         build::SharedCompileState& shared) const
{
    if (const auto* audio = std::get_if<audio::AudioCore>(&value_))
        return audio->compile(builder, std::move(context), shared);
    if (const auto* stack = std::get_if<stack::StackCore>(&value_))
        return stack->compile(builder, std::move(context), shared);
    if (const auto* sequence = std::get_if<sequence::SequenceCore>(&value_))
        return sequence->compile(builder, std::move(context), shared);
    if (const auto* choice = std::get_if<choice::ChoiceCore>(&value_))
        return choice->compile(builder, std::move(context), shared);
    if (const auto* notes = std::get_if<notes::NotesCore>(&value_))
        return notes->compile(builder, std::move(context), shared);
    if (const auto* timeline = std::get_if<timeline::Timeline>(&value_))
        return timeline->compile(builder, std::move(context), shared);
    return silent_core(*this, builder, context);
}

} // namespace corvane::document::clip::core
