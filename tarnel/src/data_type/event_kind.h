#pragma once
// The two kinds of event payload. Plain values; any thread.

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnel::data_type
{

enum class EventKind : std::uint8_t
{
    atom = 0,       // each event carries lanes of one element type
    structured = 1, // each event carries named fields
};

constexpr std::uint8_t code(EventKind kind) noexcept
{
    return static_cast<std::uint8_t>(kind);
}

// "an atom event", "a structured event".
constexpr std::string_view text(EventKind kind) noexcept
{
    constexpr std::array<std::string_view, 2> texts = {"an atom event", "a structured event"};
    return texts[code(kind)];
}

// "Atom", "Structured".
constexpr std::string_view debug_text(EventKind kind) noexcept
{
    constexpr std::array<std::string_view, 2> texts = {"Atom", "Structured"};
    return texts[code(kind)];
}

} // namespace tarnel::data_type
