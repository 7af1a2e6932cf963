#pragma once
// Positions and lengths in musical time, counted in ticks, and the refusal of a negative body length that the
// timeline and the notes core share. Plain values.

#include <compare>
#include <cstdint>
#include <string>

namespace corvane::document
{
class DebugWriter;
}

namespace corvane::document::clip::core::timeline
{

struct Beats
{
    // 2^11 * 3^2 * 5^3 * 7^2 * 11: whole ticks for the usual subdivisions of a beat.
    static constexpr std::int64_t ticks_per_beat = 1241856000;

    std::int64_t ticks = 0;

    // In double precision.
    constexpr double to_beats() const noexcept { return static_cast<double>(ticks) / ticks_per_beat; }

    friend constexpr auto operator<=>(const Beats&, const Beats&) = default;
};

// "Beats { beats: -1, ticks: 1241855999 }": whole beats rounded down and the remaining ticks.
void write_debug(DebugWriter& writer, Beats beats);

struct NegativeBodyLength
{
    Beats length;

    // "A clip's body can't be -0.5 beats long": the beats in the shortest positional text that reads back.
    std::string message() const;

    friend constexpr bool operator==(const NegativeBodyLength&, const NegativeBodyLength&) = default;
};

// "NegativeBodyLength(Beats { … })".
void write_debug(DebugWriter& writer, const NegativeBodyLength& refusal);

// The shortest positional text (never an exponent) that reads back as `value`; no fraction when whole.
std::string fixed_double_text(double value);

} // namespace corvane::document::clip::core::timeline
