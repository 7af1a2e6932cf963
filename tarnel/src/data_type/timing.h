#pragma once
// The three port timings: when a port's values change. Plain values; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnel::data_type
{

enum class Timing : std::uint8_t
{
    uniform = 0, // one value per channel for the whole block
    stream = 1,  // one value per channel and frame
    event = 2,   // events at frame offsets within the block
};

constexpr std::uint8_t code(Timing timing) noexcept
{
    return static_cast<std::uint8_t>(timing);
}

constexpr std::optional<Timing> timing_from_code(std::uint8_t code) noexcept
{
    if (code > static_cast<std::uint8_t>(Timing::event))
        return std::nullopt;
    return static_cast<Timing>(code);
}

// "Uniform", "Stream", "Event" (run errors append "-timed").
constexpr std::string_view debug_text(Timing timing) noexcept
{
    constexpr std::array<std::string_view, 3> texts = {"Uniform", "Stream", "Event"};
    return texts[code(timing)];
}

} // namespace tarnel::data_type
