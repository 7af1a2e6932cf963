// The one switch over core kinds that compiles a core into its clip's function.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/clip/core/any_clip_core.h"

#include <utility>

namespace corvane::document::clip::core
{

// Tests the stored variant for one kind after another and hands the same three arguments to the
// match, whose compiled core is returned untouched. Each branch returns at once, so the context is
// moved out of at most once even though several branches move it.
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
    if (const auto* loop = std::get_if<loop::LoopCore>(&value_))
        return loop->compile(builder, std::move(context), shared);
    if (const auto* notes = std::get_if<notes::NotesCore>(&value_))
        return notes->compile(builder, std::move(context), shared);
    // The timeline is what remains after the tests above. A kind added to the variant without its
    // own branch would still compile and then throw std::bad_variant_access here.
    return std::get<timeline::Timeline>(value_).compile(builder, std::move(context), shared);
}

} // namespace corvane::document::clip::core
