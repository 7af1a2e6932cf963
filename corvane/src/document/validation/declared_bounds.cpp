/*
 * Reduces a core input's declaration or a clip input's settings to a kind with limits, and tells
 * whether a stored value leaves them. Both `bounds_of` overloads fill only the pair of limits that
 * belongs to the kind they set, and `out_of_span` picks the pair to read by that kind, so the two
 * sides must change together. An empty limit leaves its side open.
 */
#include "corvane/src/document/validation/declared_bounds.h"

#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/clip/validation_walks.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace corvane::document::validation
{

DeclaredBounds bounds_of(const clip::io::CoreInputSpec& declaration) noexcept
{
    if (const auto* number = std::get_if<clip::io::NumberInput>(&declaration.value))
        return DeclaredBounds{ValueKind::decimal, std::nullopt, std::nullopt, number->min(), number->max()};
    if (const auto* integer = std::get_if<clip::io::IntegerInput>(&declaration.value))
        return DeclaredBounds{ValueKind::integer, integer->min(), integer->max(), std::nullopt, std::nullopt};
    // Every other alternative lands here without limits, so a new numeric one needs its own branch
    // above to be judged.
    return DeclaredBounds{ValueKind::bool_, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

DeclaredBounds bounds_of(const clip::inputs::Input& input) noexcept
{
    using clip::inputs::InputSettings;
    // As the declaration orders them: [smaller, larger].
    if (const auto* integer = std::get_if<InputSettings::Integer>(&input.settings.value))
        return DeclaredBounds{ValueKind::integer, std::min(integer->min, integer->max),
                              std::max(integer->min, integer->max), std::nullopt, std::nullopt};
    // A min of 5 with a max of 2 gives the span 2 to 5; unsorted, 3 would count as out.
    if (const auto* decimal = std::get_if<InputSettings::Decimal>(&input.settings.value))
        return DeclaredBounds{ValueKind::decimal, std::nullopt, std::nullopt,
                              std::min(decimal->min, decimal->max), std::max(decimal->min, decimal->max)};
    return DeclaredBounds{ValueKind::bool_, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

DeclaredBounds tempo_context_bounds() noexcept
{
    // Read from the declaration once, so the tempo's limits are written in one place.
    static const DeclaredBounds bounds = bounds_of(clip::tempo_context_declaration());
    return bounds;
}

bool out_of_span(const DeclaredBounds& bounds, const ScalarValue& value) noexcept
{
    if (bounds.kind == ValueKind::integer)
    {
        const std::int32_t* held = value.as_integer();
        // Limits are inclusive: with 0 and 10, 10 is inside and 11 is out.
        return held != nullptr && ((bounds.integer_min && *held < *bounds.integer_min) ||
                                   (bounds.integer_max && *held > *bounds.integer_max));
    }
    if (bounds.kind == ValueKind::decimal)
    {
        const float* held = value.as_decimal();
        if (held == nullptr)
            return false;
        // NaN compares false with everything, so the comparisons below would take it as inside.
        if (std::isnan(*held))
            return bounds.min || bounds.max;
        return (bounds.min && *held < *bounds.min) || (bounds.max && *held > *bounds.max);
    }
    return false;
}

} // namespace corvane::document::validation
