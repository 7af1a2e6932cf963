#pragma once
// The context values a clip instance can carry: only the tempo, a decimal in beats per minute. Plain value.

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::document
{
class DebugWriter;
}

namespace corvane::document::clip::context
{

enum class ContextKind : std::uint8_t
{
    tempo,
};

// "Tempo": the name messages and debug texts show.
constexpr std::string_view name(ContextKind kind) noexcept
{
    (void)kind;
    return "Tempo";
}

// "tempo": how files and requests write the kind.
constexpr std::string_view key(ContextKind kind) noexcept
{
    (void)kind;
    return "tempo";
}

constexpr std::optional<ContextKind> context_kind_from_key(std::string_view text) noexcept
{
    if (text == "tempo")
        return ContextKind::tempo;
    return std::nullopt;
}

void write_debug(DebugWriter& writer, ContextKind kind);

} // namespace corvane::document::clip::context
