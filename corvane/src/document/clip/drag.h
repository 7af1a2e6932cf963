#pragma once
// How a parameter's value responds to dragging, and whether it is handled on a logarithmic scale. Plain
// values, any thread.

#include <cstdint>
#include <optional>

namespace corvane::document::clip
{

// The unit in which a modulation depth of a logarithmic parameter is shown.
enum class LogDepthUnit : std::uint8_t
{
    factor,
    semitones,
};

class DragScale
{
public:
    static constexpr DragScale linear() noexcept { return DragScale(std::nullopt); }
    static constexpr DragScale log(LogDepthUnit unit) noexcept { return DragScale(unit); }

    constexpr bool is_log() const noexcept { return log_unit_.has_value(); }
    // None on a linear scale, whose depths show in the parameter's own unit.
    constexpr std::optional<LogDepthUnit> log_depth_unit() const noexcept { return log_unit_; }

    friend constexpr bool operator==(const DragScale&, const DragScale&) = default;

private:
    constexpr explicit DragScale(std::optional<LogDepthUnit> unit) noexcept : log_unit_(unit) {}

    std::optional<LogDepthUnit> log_unit_;
};

struct Drag
{
    DragScale scale;
    float interval;
    // Positive.
    float rate;

    friend constexpr bool operator==(const Drag&, const Drag&) = default;
};

} // namespace corvane::document::clip
