#pragma once
// The kinds of scalar value that inputs and settings hold, and one such value. Plain values.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace corvane::document
{

class DebugWriter;

enum class ValueKind : std::uint8_t
{
    bool_,
    integer,
    decimal,
};

// "Bool", "Integer", "Decimal": the name messages and debug texts show.
std::string_view name(ValueKind kind) noexcept;

class ScalarValue
{
public:
    static constexpr ScalarValue boolean(bool value) noexcept
    {
        return ScalarValue(Value(std::in_place_index<0>, value));
    }
    static constexpr ScalarValue integer(std::int32_t value) noexcept
    {
        return ScalarValue(Value(std::in_place_index<1>, value));
    }
    static constexpr ScalarValue decimal(float value) noexcept
    {
        return ScalarValue(Value(std::in_place_index<2>, value));
    }

    constexpr ValueKind kind() const noexcept { return static_cast<ValueKind>(value_.index()); }
    // The value of that kind; none for another kind.
    constexpr const bool* as_bool() const noexcept { return std::get_if<bool>(&value_); }
    constexpr const std::int32_t* as_integer() const noexcept { return std::get_if<std::int32_t>(&value_); }
    constexpr const float* as_decimal() const noexcept { return std::get_if<float>(&value_); }

    // Same kind and same value; a NaN decimal equals nothing, as a float does.
    friend constexpr bool operator==(const ScalarValue&, const ScalarValue&) = default;

    std::size_t hash() const noexcept;

private:
    // Alternatives in the order of ValueKind.
    using Value = std::variant<bool, std::int32_t, float>;
    constexpr explicit ScalarValue(Value value) noexcept : value_(value) {}

    Value value_;
};

void write_debug(DebugWriter& writer, ValueKind kind);
// "Bool(true)", "Integer(-3)", "Decimal(0.5)".
void write_debug(DebugWriter& writer, const ScalarValue& value);

} // namespace corvane::document

template <> struct std::hash<corvane::document::ScalarValue>
{
    std::size_t operator()(const corvane::document::ScalarValue& value) const noexcept
    {
        return value.hash();
    }
};
