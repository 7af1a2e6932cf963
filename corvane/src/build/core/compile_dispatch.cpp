// The one switch over core kinds that compiles a core into its clip's function.

#include "corvane/src/build/core/compile_core.h"

#include "corvane/src/build/core/audio/audio_compile.h"
#include "corvane/src/build/core/choice/choice_compile.h"
#include "corvane/src/build/core/loop/loop_compile.h"
#include "corvane/src/build/core/notes/notes_compile.h"
#include "corvane/src/build/core/sequence/sequence_compile.h"
#include "corvane/src/build/core/stack/stack_compile.h"
#include "corvane/src/build/core/timeline/timeline_compile.h"
#include "corvane/src/build/shared_compile_state.h"

#include <utility>

namespace corvane::build::core
{

// Asks the variant for one kind after another and hands the core to the compiler in that kind's
// namespace, whose result is returned unchanged. The shared state goes along by reference, so
// every core compiled with it works on the same object.
CompiledCore compile_core(const document::clip::core::AnyClipCore& core, tarnel::hir::HirBuilder& builder,
                          CoreCompileContext context, SharedCompileState& shared)
{
    const document::clip::core::AnyClipCore::Value& value = core.value();
    // The context is moved only inside the branch that returns, so a failed test leaves it intact
    // for the next one.
    if (const auto* audio = std::get_if<audio::AudioCore>(&value))
        return audio::compile_core(*audio, builder, std::move(context), shared);
    if (const auto* stack = std::get_if<stack::StackCore>(&value))
        return stack::compile_core(*stack, builder, std::move(context), shared);
    if (const auto* sequence = std::get_if<sequence::SequenceCore>(&value))
        return sequence::compile_core(*sequence, builder, std::move(context), shared);
    if (const auto* choice = std::get_if<choice::ChoiceCore>(&value))
        return choice::compile_core(*choice, builder, std::move(context), shared);
    if (const auto* loop = std::get_if<loop::LoopCore>(&value))
        return loop::compile_core(*loop, builder, std::move(context), shared);
    if (const auto* notes = std::get_if<notes::NotesCore>(&value))
        return notes::compile_core(*notes, builder, std::move(context), shared);
    // The timeline is what remains after the six tests. std::get throws on any other alternative,
    // so a new core kind needs its own test above this line.
    return timeline::compile_core(std::get<timeline::Timeline>(value), builder, std::move(context), shared);
}

} // namespace corvane::build::core
