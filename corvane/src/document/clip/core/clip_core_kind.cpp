// The names of the core kinds.

#include "corvane/src/document/clip/core/clip_core_kind.h"

#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/debug_text.h"

namespace corvane::document::clip::core
{

namespace
{

// In the order of ClipCoreKind.
constexpr std::array<std::string_view, 7> core_json_names = {
    "audio", "stack", "sequence", "choice", "loop", "notes", "timeline",
};
// Looked up by the kind's number, so the entries must stay in enum order: loop is 4 and gives
// "Loop".
constexpr std::array<std::string_view, 7> core_variant_names = {
    "Audio", "Stack", "Sequence", "Choice", "Loop", "Notes", "Timeline",
};

} // namespace

ClipCoreKind kind_of(const AnyClipCore& core) noexcept
{
    // Works because the enum and the variant list the kinds in the same order; a kind added to one
    // needs the same place in the other.
    return static_cast<ClipCoreKind>(core.kind());
}

std::string_view json_name(ClipCoreKind kind) noexcept
{
    // The index is not checked, so the kind must be one of the seven enumerators.
    return core_json_names[static_cast<std::size_t>(kind)];
}

std::optional<ClipCoreKind> clip_core_kind_from_json_name(std::string_view name) noexcept
{
    // The match is exact, including case: "audio" is found and "Audio" is not.
    for (ClipCoreKind kind : all_clip_core_kinds)
        if (json_name(kind) == name)
            return kind;
    return std::nullopt;
}

std::string_view variant_name(ClipCoreKind kind) noexcept
{
    return core_variant_names[static_cast<std::size_t>(kind)];
}

void write_debug(DebugWriter& writer, ClipCoreKind kind)
{
    writer.unit(variant_name(kind));
}

} // namespace corvane::document::clip::core
