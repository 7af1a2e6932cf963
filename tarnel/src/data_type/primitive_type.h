#pragma once
// The six element types of Tarnel values, their codes, sizes and text forms, and the map between an element
// type and the C++ type that stores it. Plain values; any thread.

#include "tarnel/src/data_type/short_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tarnel::data_type
{

// The code is stored in records and compared as a number; the order is fixed.
enum class PrimitiveType : std::uint8_t
{
    unit = 0,
    bool_ = 1,
    i32 = 2,
    i64 = 3,
    f32 = 4,
    f64 = 5,
};

inline constexpr std::array<PrimitiveType, 6> all_primitive_types = {
    PrimitiveType::unit, PrimitiveType::bool_, PrimitiveType::i32,
    PrimitiveType::i64,  PrimitiveType::f32,   PrimitiveType::f64,
};

constexpr std::uint8_t code(PrimitiveType type) noexcept
{
    return static_cast<std::uint8_t>(type);
}

constexpr std::optional<PrimitiveType> primitive_type_from_code(std::uint8_t code) noexcept
{
    if (code > static_cast<std::uint8_t>(PrimitiveType::f64))
        return std::nullopt;
    return static_cast<PrimitiveType>(code);
}

// "()", "bool", "i32", "i64", "f32", "f64": what messages print.
constexpr std::string_view text(PrimitiveType type) noexcept
{
    constexpr std::array<std::string_view, 6> texts = {"()", "bool", "i32", "i64", "f32", "f64"};
    return texts[code(type)];
}

// The variant name: "Unit", "Bool", "I32", "I64", "F32", "F64".
constexpr std::string_view debug_text(PrimitiveType type) noexcept
{
    constexpr std::array<std::string_view, 6> texts = {"Unit", "Bool", "I32", "I64", "F32", "F64"};
    return texts[code(type)];
}

// The debug form of a (source, target) pair of element types, e.g. "(I64, Bool)".
ShortText pair_debug_text(PrimitiveType first, PrimitiveType second) noexcept;

// Bytes per stored element; 0 for Unit, which stores only a count.
constexpr std::size_t element_size(PrimitiveType type) noexcept
{
    constexpr std::array<std::size_t, 6> sizes = {0, 1, 4, 8, 4, 8};
    return sizes[code(type)];
}

constexpr bool is_integer(PrimitiveType type) noexcept
{
    return type == PrimitiveType::i32 || type == PrimitiveType::i64;
}

constexpr bool is_float(PrimitiveType type) noexcept
{
    return type == PrimitiveType::f32 || type == PrimitiveType::f64;
}

// Stand-in element for Unit in element-type dispatch; Unit values store nothing.
struct UnitElement
{
    friend constexpr bool operator==(UnitElement, UnitElement) noexcept = default;
};

namespace detail
{
template <PrimitiveType P> struct ElementTypeOf;
template <> struct ElementTypeOf<PrimitiveType::unit>
{
    using type = UnitElement;
};
template <> struct ElementTypeOf<PrimitiveType::bool_>
{
    using type = bool;
};
template <> struct ElementTypeOf<PrimitiveType::i32>
{
    using type = std::int32_t;
};
template <> struct ElementTypeOf<PrimitiveType::i64>
{
    using type = std::int64_t;
};
template <> struct ElementTypeOf<PrimitiveType::f32>
{
    using type = float;
};
template <> struct ElementTypeOf<PrimitiveType::f64>
{
    using type = double;
};
} // namespace detail

// The C++ type of one element: UnitElement, bool (one byte, 0 or 1), int32_t, int64_t, float, double.
template <PrimitiveType P> using ElementType = typename detail::ElementTypeOf<P>::type;

template <class T>
inline constexpr bool is_element_type_v =
    std::is_same_v<T, UnitElement> || std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::int64_t> || std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
inline constexpr bool is_stored_element_type_v = is_element_type_v<T> && !std::is_same_v<T, UnitElement>;

// The element type whose values T stores.
template <class T>
requires is_element_type_v<T>
inline constexpr PrimitiveType primitive_type_of = std::is_same_v<T, UnitElement>    ? PrimitiveType::unit
                                                   : std::is_same_v<T, bool>         ? PrimitiveType::bool_
                                                   : std::is_same_v<T, std::int32_t> ? PrimitiveType::i32
                                                   : std::is_same_v<T, std::int64_t> ? PrimitiveType::i64
                                                   : std::is_same_v<T, float>        ? PrimitiveType::f32
                                                                                     : PrimitiveType::f64;

// Calls `f(std::type_identity<T>{})` once with the element type's C++ type (UnitElement for Unit): the
// single switch through which operations that differ only by element type dispatch, once per call.
template <class F> constexpr decltype(auto) dispatch_element_type(PrimitiveType type, F&& f)
{
    switch (type)
    {
    case PrimitiveType::unit:
        return f(std::type_identity<UnitElement>{});
    case PrimitiveType::bool_:
        return f(std::type_identity<bool>{});
    case PrimitiveType::i32:
        return f(std::type_identity<std::int32_t>{});
    case PrimitiveType::i64:
        return f(std::type_identity<std::int64_t>{});
    case PrimitiveType::f32:
        return f(std::type_identity<float>{});
    case PrimitiveType::f64:
        break;
    }
    return f(std::type_identity<double>{});
}

} // namespace tarnel::data_type
