#pragma once
// ElementSlice and ElementSliceMut: a run of elements of one element type, the backing of uniform, stream and
// event payload data. Audio thread: every operation; slices own nothing.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"

#include <cstddef>
#include <optional>
#include <span>

namespace tarnel::run::io
{

namespace detail
{
[[noreturn]] void stop_element_type(data_type::PrimitiveType expected, data_type::PrimitiveType got) noexcept;
[[noreturn]] void stop_index(std::size_t index, std::size_t size) noexcept;
[[noreturn]] void stop_range(std::size_t start, std::size_t end, std::size_t size) noexcept;
[[noreturn]] void stop(const char* message) noexcept;
// Stops with "copy_from element type mismatch: dst T, src U" when the types differ.
void check_copy_types(data_type::PrimitiveType destination, data_type::PrimitiveType source) noexcept;

inline void check_element_type(data_type::PrimitiveType expected, data_type::PrimitiveType got) noexcept
{
    if (expected != got) [[unlikely]]
        stop_element_type(expected, got);
}

template <class T> constexpr bool is_dense_element_v = data_type::is_stored_element_type_v<T>;
} // namespace detail

// A run of elements of one element type: the backing of uniform and stream data. Unit elements occupy no
// memory, so a Unit slice carries only its count.
class ElementSlice
{
public:
    constexpr ElementSlice() noexcept = default;
    constexpr ElementSlice(data_type::PrimitiveType type, const void* data, std::size_t size) noexcept
        : type_(type), data_(data), size_(size)
    {
    }
    template <class T>
    requires detail::is_dense_element_v<T>
    constexpr static ElementSlice of(std::span<const T> values) noexcept
    {
        return {data_type::primitive_type_of<T>, values.data(), values.size()};
    }
    static constexpr ElementSlice unit(std::size_t count) noexcept
    {
        return {data_type::PrimitiveType::unit, nullptr, count};
    }

    constexpr data_type::PrimitiveType element_type() const noexcept { return type_; }
    constexpr std::size_t size() const noexcept { return size_; }
    constexpr bool empty() const noexcept { return size_ == 0; }
    constexpr const void* data() const noexcept { return data_; }

    // Audio thread. The elements as T; stops with "expected T, got U" for another element type.
    template <class T>
    requires detail::is_dense_element_v<T> std::span<const T> typed()
    const noexcept
    {
        detail::check_element_type(data_type::primitive_type_of<T>, type_);
        return {static_cast<const T*>(data_), size_};
    }

    // Audio thread. Elements position to position + count; stops when that leaves the slice.
    ElementSlice subslice(std::size_t position, std::size_t count) const noexcept;

    // Audio thread. The one element as a scalar, when there is exactly one (a Unit slice of count 1 gives the
    // Unit scalar); nothing otherwise.
    std::optional<data_type::Scalar> single_value() const noexcept;

private:
    data_type::PrimitiveType type_ = data_type::PrimitiveType::unit;
    const void* data_ = nullptr;
    std::size_t size_ = 0;
};

// The writable twin of ElementSlice.
class ElementSliceMut
{
public:
    constexpr ElementSliceMut() noexcept = default;
    constexpr ElementSliceMut(data_type::PrimitiveType type, void* data, std::size_t size) noexcept
        : type_(type), data_(data), size_(size)
    {
    }
    template <class T>
    requires detail::is_dense_element_v<T>
    constexpr static ElementSliceMut of(std::span<T> values) noexcept
    {
        return {data_type::primitive_type_of<T>, values.data(), values.size()};
    }
    static constexpr ElementSliceMut unit(std::size_t count) noexcept
    {
        return {data_type::PrimitiveType::unit, nullptr, count};
    }

    constexpr data_type::PrimitiveType element_type() const noexcept { return type_; }
    constexpr std::size_t size() const noexcept { return size_; }
    constexpr bool empty() const noexcept { return size_ == 0; }
    constexpr void* data() const noexcept { return data_; }
    constexpr ElementSlice as_const() const noexcept { return {type_, data_, size_}; }

    // Audio thread. The elements as writable T; stops with "expected T, got U" for another element type.
    template <class T>
    requires detail::is_dense_element_v<T> std::span<T> typed()
    const noexcept
    {
        detail::check_element_type(data_type::primitive_type_of<T>, type_);
        return {static_cast<T*>(data_), size_};
    }

    // Audio thread. As ElementSlice::subslice.
    ElementSliceMut subslice(std::size_t position, std::size_t count) const noexcept;

    // Audio thread. Copies all elements of an equally long slice of the same element type (Unit slices only
    // compare their counts).
    void copy_from(const ElementSlice& source) const noexcept;

private:
    data_type::PrimitiveType type_ = data_type::PrimitiveType::unit;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace tarnel::run::io
