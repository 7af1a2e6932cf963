#pragma once
// The data type of one value: a single element, or a vector of lanes of one element type. Plain value; any
// thread.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/short_text.h"

#include <cstdint>
#include <optional>

namespace tarnel::data_type
{

class DataType
{
public:
    enum class Kind : std::uint8_t
    {
        primitive = 0,
        vector = 1,
    };

    static constexpr DataType primitive(PrimitiveType element) noexcept
    {
        return DataType(Kind::primitive, element, 0);
    }
    static constexpr DataType vector(PrimitiveType element, std::uint16_t lanes) noexcept
    {
        return DataType(Kind::vector, element, lanes);
    }
    // An absent width is Primitive; a present one (1 included) is a Vector of that many lanes.
    static constexpr DataType from_width(PrimitiveType element, std::optional<std::uint16_t> width) noexcept
    {
        return width ? vector(element, *width) : primitive(element);
    }

    constexpr Kind kind() const noexcept { return kind_; }
    constexpr bool is_vector() const noexcept { return kind_ == Kind::vector; }
    constexpr PrimitiveType element() const noexcept { return element_; }
    // The lane count of a Vector; absent for Primitive.
    constexpr std::optional<std::uint16_t> width() const noexcept
    {
        return is_vector() ? std::optional<std::uint16_t>(lanes_) : std::nullopt;
    }
    // Channels the value spans: the lane count of a Vector, 1 for Primitive.
    constexpr std::uint32_t lanes() const noexcept { return is_vector() ? lanes_ : 1u; }

    friend constexpr bool operator==(const DataType&, const DataType&) noexcept = default;

private:
    constexpr DataType(Kind kind, PrimitiveType element, std::uint16_t lanes) noexcept
        : kind_(kind), element_(element), lanes_(lanes)
    {
    }

    Kind kind_;
    PrimitiveType element_;
    std::uint16_t lanes_; // 0 for Primitive, so that defaulted equality is structural
};

// "f32" for Primitive(F32), "f32<2>" for Vector(F32, 2).
ShortText text(const DataType& type) noexcept;
// "Primitive(F32)", "Vector(F32, 2)".
ShortText debug_text(const DataType& type) noexcept;

} // namespace tarnel::data_type
