#pragma once
// Reading and storing the float field behind a parameter key, shared by the device kinds. Control thread.

#include "corvane/src/document/value_kind.h"

#include <optional>

namespace corvane::document::clip::mixer::device
{

// Decimal of the field; none when the kind has no field of that key (null).
inline std::optional<ScalarValue> read_number(const float* field) noexcept
{
    if (field == nullptr)
        return std::nullopt;
    return ScalarValue::decimal(*field);
}

// Stores a value that the parameter's descriptor has clamped, so a Decimal; a null field is a key the kind
// does not have, which the descriptor has already refused.
inline void store_number(float* field, const ScalarValue& clamped) noexcept
{
    if (field != nullptr && clamped.as_decimal() != nullptr)
        *field = *clamped.as_decimal();
}

} // namespace corvane::document::clip::mixer::device
