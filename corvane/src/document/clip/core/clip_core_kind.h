#pragma once
// The kind of a clip's core, numbered in the tag order of AnyClipCore, with the names JSON carries and the
// names refusal and debug texts show. Plain values.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::document
{
class DebugWriter;
} // namespace corvane::document

namespace corvane::document::clip::core
{

class AnyClipCore;

enum class ClipCoreKind : std::uint8_t
{
    audio,
    stack,
    sequence,
    choice,
    loop,
    notes,
    timeline,
};

inline constexpr std::array<ClipCoreKind, 7> all_clip_core_kinds = {
    ClipCoreKind::audio, ClipCoreKind::stack, ClipCoreKind::sequence, ClipCoreKind::choice,
    ClipCoreKind::loop,  ClipCoreKind::notes, ClipCoreKind::timeline,
};

ClipCoreKind kind_of(const AnyClipCore& core) noexcept;

// "audio", "stack", "sequence", "choice", "loop", "notes", "timeline".
std::string_view json_name(ClipCoreKind kind) noexcept;
// The kind of that JSON name; none for any other text.
std::optional<ClipCoreKind> clip_core_kind_from_json_name(std::string_view name) noexcept;
// "Audio", "Stack", "Sequence", "Choice", "Loop", "Notes", "Timeline".
std::string_view variant_name(ClipCoreKind kind) noexcept;

void write_debug(DebugWriter& writer, ClipCoreKind kind);

} // namespace corvane::document::clip::core
