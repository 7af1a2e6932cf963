// Beat values to ticks, finiteness checks, palette colours and the planner's kind names.

#include "backend/src/planner/conversions.h"

#include <cmath>

namespace backend::planner
{

namespace
{

using cd::clip::core::ClipCoreKind;
using cd::clip::core::timeline::Beats;
using Kind = workspace::project::document::EditErrorKind;

base::Unexpected<MutationError> invalid_value()
{
    return base::fail(MutationError{MutationError::Refused{{Kind::invalid_value}}});
}

// round(magnitude × ticks per beat) for a finite magnitude below 2^33 beats, halves up, without the rounding
// of a floating-point product: the magnitude is mantissa × 2^-shift exactly, and the product of the mantissa
// (53 bits) and the ticks per beat (31 bits) fits in 128.
unsigned __int128 rounded_ticks(double magnitude)
{
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * Beats::ticks_per_beat;
    // The product stays below 2^84, so from here on it rounds to nothing.
    if (shift > 85)
        return 0;
    const unsigned __int128 one = 1;
    const unsigned __int128 whole = product >> shift;
    const unsigned __int128 rest = product & ((one << shift) - 1);
    return rest >= (one << (shift - 1)) ? whole + 1 : whole;
}

} // namespace

base::Result<Beats, MutationError> beats_from_value(double value)
{
    // Beyond twice the limit's beats no tick count is needed to refuse, and below it the exact product fits.
    constexpr double far_beats = 2.0 * static_cast<double>(max_planned_ticks) / Beats::ticks_per_beat;
    if (!std::isfinite(value) || std::fabs(value) > far_beats)
        return invalid_value();
    const unsigned __int128 ticks = rounded_ticks(std::fabs(value));
    if (ticks > static_cast<unsigned __int128>(max_planned_ticks))
        return invalid_value();
    const auto magnitude = static_cast<std::int64_t>(ticks);
    return Beats{std::signbit(value) ? -magnitude : magnitude};
}

base::Result<void, MutationError> require_finite(double value)
{
    if (!std::isfinite(value))
        return invalid_value();
    return {};
}

base::Result<void, MutationError> require_finite(const cd::ScalarValue& value)
{
    if (const float* decimal = value.as_decimal())
        return require_finite(*decimal);
    return {};
}

base::Result<void, MutationError> require_finite(const cd::clip::modulation::ModulationMapping& mapping)
{
    using Number = cd::clip::modulation::ModulationMapping::Number;
    if (const auto* number = std::get_if<Number>(&mapping.value))
        return require_finite(number->depth);
    return {};
}

cd::clip::ClipColor palette_color(protocol::request::ClipColor color) noexcept
{
    constexpr std::uint8_t last_index = 15;
    return cd::clip::ClipColor{color.palette_index <= last_index ? color.palette_index : std::uint8_t{0}};
}

std::string default_clip_name(ClipCoreKind kind)
{
    // The default names are the kinds' own names.
    return std::string(cd::clip::core::variant_name(kind));
}

MutationError wrong_clip_kind(PlannerKindCheck required)
{
    switch (required)
    {
    case PlannerKindCheck::choice:
        return MutationError{MutationError::WrongClipKind{"Choice"}};
    case PlannerKindCheck::loop:
        return MutationError{MutationError::WrongClipKind{"Loop"}};
    case PlannerKindCheck::timeline:
        break;
    }
    // Lower case, as the front end has always shown it.
    return MutationError{MutationError::WrongClipKind{"timeline"}};
}

} // namespace backend::planner
