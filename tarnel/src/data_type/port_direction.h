#pragma once
// The two port directions. Plain values; any thread.

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnel::data_type
{

enum class PortDirection : std::uint8_t
{
    input = 0,
    output = 1,
};

constexpr std::uint8_t code(PortDirection direction) noexcept
{
    return static_cast<std::uint8_t>(direction);
}

// "input", "output".
constexpr std::string_view text(PortDirection direction) noexcept
{
    constexpr std::array<std::string_view, 2> texts = {"input", "output"};
    return texts[code(direction)];
}

// "Input", "Output".
constexpr std::string_view debug_text(PortDirection direction) noexcept
{
    constexpr std::array<std::string_view, 2> texts = {"Input", "Output"};
    return texts[code(direction)];
}

} // namespace tarnel::data_type
