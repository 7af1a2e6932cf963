// Hashes and debug texts of sources and source roles.

#include "corvane/src/document/source.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/hash.h"

namespace corvane::document
{

// Hashes a source and renders it in two ways, as a phrase for messages and as a debug text. Each
// function over a source tries the input and then the modulator through accessors that give null
// for an alternative not held, and treats the context as the remaining case.
std::size_t Source::hash() const noexcept
{
    std::size_t content = 0;
    if (const ClipInputId* input = as_input())
        content = std::hash<ClipInputId>{}(*input);
    else if (const ModulatorId* modulator = as_modulator())
        content = std::hash<ModulatorId>{}(*modulator);
    // The variant index goes in so that an input and a modulator with equal identifier hashes are
    // still told apart. A context leaves `content` at 0 and hashes by its index, 2, alone.
    return hash_combine(value_.index(), content);
}

std::string text(const Source& source)
{
    if (const ClipInputId* input = source.as_input())
        return "input " + input->to_string();
    if (const ModulatorId* modulator = source.as_modulator())
        return "modulator " + modulator->to_string();
    // The dereference needs no test: with input and modulator ruled out, the context is the
    // alternative held.
    return "context " + std::string(clip::context::name(*source.as_context()));
}

void write_debug(DebugWriter& writer, const Source& source)
{
    if (const ClipInputId* input = source.as_input())
        writer.tuple("Input").field(*input).finish();
    else if (const ModulatorId* modulator = source.as_modulator())
        writer.tuple("Modulator").field(*modulator).finish();
    else
        writer.tuple("Context").field(*source.as_context()).finish();
}

void write_debug(DebugWriter& writer, SourceRole role)
{
    writer.unit(role == SourceRole::base ? "Base" : "Modulation");
}

} // namespace corvane::document
