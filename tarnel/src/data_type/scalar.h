#pragma once
// One constant tagged by its element type. Plain value; any thread.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/short_text.h"

#include <bit>
#include <cstdint>

namespace tarnel::data_type
{

class Scalar
{
public:
    static constexpr Scalar unit() noexcept { return Scalar(PrimitiveType::unit, 0); }
    static constexpr Scalar boolean(bool value) noexcept
    {
        return Scalar(PrimitiveType::bool_, value ? 1 : 0);
    }
    static constexpr Scalar i32(std::int32_t value) noexcept
    {
        return Scalar(PrimitiveType::i32, std::bit_cast<std::uint32_t>(value));
    }
    static constexpr Scalar i64(std::int64_t value) noexcept
    {
        return Scalar(PrimitiveType::i64, std::bit_cast<std::uint64_t>(value));
    }
    static constexpr Scalar f32(float value) noexcept
    {
        return Scalar(PrimitiveType::f32, std::bit_cast<std::uint32_t>(value));
    }
    static constexpr Scalar f64(double value) noexcept
    {
        return Scalar(PrimitiveType::f64, std::bit_cast<std::uint64_t>(value));
    }
    // The scalar of element type primitive_type_of<T> holding `value`.
    template <class T>
    requires is_element_type_v<T>
    static constexpr Scalar of(T value) noexcept;

    // Zero of the element type: (), false, 0, 0.0.
    static Scalar zero(PrimitiveType type) noexcept;
    // 1 or 1.0; stops with "PrimitiveType has no multiplicative identity" for Unit and Bool.
    static Scalar one(PrimitiveType type) noexcept;

    constexpr PrimitiveType element_type() const noexcept { return type_; }

    // The value; asking for another element type than the scalar's stops the program.
    bool as_bool() const noexcept;
    std::int32_t as_i32() const noexcept;
    std::int64_t as_i64() const noexcept;
    float as_f32() const noexcept;
    double as_f64() const noexcept;
    template <class T>
    requires is_element_type_v<T> T as()
    const noexcept;

    // The stored bit pattern, zero-extended: 0 for Unit, 0 or 1 for Bool, the 32- or 64-bit pattern
    // otherwise.
    constexpr std::uint64_t bits() const noexcept { return bits_; }

    // Equal when the element types and the value bits are equal (floats by bit pattern: 0.0 differs from
    // -0.0, equal NaN patterns are equal).
    friend constexpr bool operator==(const Scalar&, const Scalar&) noexcept = default;

private:
    constexpr Scalar(PrimitiveType type, std::uint64_t bits) noexcept : type_(type), bits_(bits) {}
    void check_type(PrimitiveType expected) const noexcept;

    PrimitiveType type_;
    std::uint64_t bits_;
};

// "()", "true", "-3", "7", float literal text ("0.5", "1e-5", "1.0", "NaN", "-inf").
ShortText text(const Scalar& scalar) noexcept;
// "Unit", "Bool(true)", "I32(-3)", "I64(7)", "F32(0.5)", "F64(1e-5)".
ShortText debug_text(const Scalar& scalar) noexcept;

template <class T>
requires is_element_type_v<T>
constexpr Scalar Scalar::of(T value) noexcept
{
    if constexpr (std::is_same_v<T, UnitElement>)
        return unit();
    else if constexpr (std::is_same_v<T, bool>)
        return boolean(value);
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return i32(value);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return i64(value);
    else if constexpr (std::is_same_v<T, float>)
        return f32(value);
    else
        return f64(value);
}

template <class T>
requires is_element_type_v<T> T Scalar::as()
const noexcept
{
    if constexpr (std::is_same_v<T, UnitElement>)
        return check_type(PrimitiveType::unit), UnitElement{};
    else if constexpr (std::is_same_v<T, bool>)
        return as_bool();
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return as_i32();
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return as_i64();
    else if constexpr (std::is_same_v<T, float>)
        return as_f32();
    else
        return as_f64();
}

} // namespace tarnel::data_type
