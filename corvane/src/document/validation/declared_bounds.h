#pragma once
// What a stored value is judged against: the kind and the span its target declares, read from what the target
// holds instead of building the whole declaration (its name, drag pair and depth bound) for every stored
// value of every clip.

#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>

namespace corvane::document::clip::io
{
struct CoreInputSpec;
}

namespace corvane::document::clip::inputs
{
struct Input;
}

namespace corvane::document::validation
{

struct DeclaredBounds
{
    ValueKind kind = ValueKind::decimal;
    // Those of an Integer declaration.
    std::optional<std::int32_t> integer_min;
    std::optional<std::int32_t> integer_max;
    // Those of a Decimal declaration.
    std::optional<float> min;
    std::optional<float> max;

    friend bool operator==(const DeclaredBounds&, const DeclaredBounds&) = default;
};

DeclaredBounds bounds_of(const clip::io::CoreInputSpec& declaration) noexcept;
// Those of `input.io_spec()`.
DeclaredBounds bounds_of(const clip::inputs::Input& input) noexcept;
// Those of `clip::tempo_context_declaration()`.
DeclaredBounds tempo_context_bounds() noexcept;

// Only an Integer against an Integer declaration and a Decimal against a Decimal one are judged, other pairs
// being kind mismatches. A Decimal that is not a number lies outside any bound.
bool out_of_span(const DeclaredBounds& bounds, const ScalarValue& value) noexcept;

} // namespace corvane::document::validation
