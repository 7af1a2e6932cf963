#pragma once
// A constant vector of one element type: a Unit count, or a contiguous run of Bool, I32, I64, F32 or F64
// elements. Built by the compiler, read-only afterwards (the run machine's memories write through
// elements_mut); owns its elements, copies are deep. Any thread; building one allocates unless its elements
// fit in eight bytes. Those are kept inside the object, so a span of the elements does not survive moving
// the vector.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

namespace tarnel::data_type
{

class ElementVec
{
public:
    // An empty Unit vector (count 0).
    ElementVec() noexcept = default;

    static ElementVec unit(std::size_t count) noexcept;
    template <class T>
    requires is_stored_element_type_v<T>
    static ElementVec from_elements(std::span<const T> elements);
    template <class T>
    requires is_stored_element_type_v<T>
    static ElementVec from_elements(std::initializer_list<T> elements)
    {
        return from_elements(std::span<const T>(elements.begin(), elements.size()));
    }
    // `length` elements of zero (false, 0, 0.0), or a Unit count of `length`; fill through elements_mut.
    static ElementVec zeroed(PrimitiveType type, std::size_t length);
    // A vector of length 1 holding `scalar` (for Unit, a count of 1).
    static ElementVec from_scalar(const Scalar& scalar);

    // All parts' elements in list order, or nothing when the list is empty or the element types differ.
    static std::optional<ElementVec> concat(std::span<const ElementVec> parts);

    ElementVec(const ElementVec& other);
    ElementVec& operator=(const ElementVec& other);
    ElementVec(ElementVec&& other) noexcept;
    ElementVec& operator=(ElementVec&& other) noexcept;
    ~ElementVec();

    PrimitiveType element_type() const noexcept { return type_; }
    // The element count; the count for Unit.
    std::size_t size() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }

    // The elements as T; T must be the vector's element type, or the program stops.
    template <class T>
    requires is_stored_element_type_v<T> std::span<const T> elements()
    const noexcept
    {
        check_element_type(primitive_type_of<T>);
        return {reinterpret_cast<const T*>(data()), length_};
    }
    template <class T>
    requires is_stored_element_type_v<T> std::span<T> elements_mut()
    noexcept
    {
        check_element_type(primitive_type_of<T>);
        return {reinterpret_cast<T*>(data()), length_};
    }
    // The stored bytes (size() × element_size), little-endian elements as in memory; empty for Unit.
    std::span<const std::byte> bytes() const noexcept { return {data(), length_ * element_size(type_)}; }

    // The common element when every element has the first one's bits; nothing when empty.
    std::optional<Scalar> is_uniform() const noexcept;
    // The whole sequence `n` times back to back.
    ElementVec repeated(std::size_t n) const;
    // `n` copies of the only element; a length other than 1 stops the program.
    ElementVec broadcast(std::size_t n) const;
    // Element by element through the conversion table; nothing when the pair is not in it.
    std::optional<ElementVec> convert(PrimitiveType to) const;
    // The only element of a length-1 vector whatever `index` is, else the element at `index`, else nothing.
    std::optional<Scalar> scalar_at(std::size_t index) const noexcept;
    // Same element type and the same elements (Bool and integers by value, floats by bit pattern).
    bool eq(const ElementVec& other) const noexcept;

    friend bool operator==(const ElementVec& a, const ElementVec& b) noexcept { return a.eq(b); }

private:
    // Most constants the compiler makes are one scalar: keeping up to eight bytes in place spares them an
    // allocation each, and the object stays three words.
    static constexpr std::size_t inline_bytes = 8;

    ElementVec(PrimitiveType type, std::size_t length);
    void check_element_type(PrimitiveType expected) const noexcept;
    std::byte* data() noexcept { return on_heap_ ? storage_.heap : storage_.local; }
    const std::byte* data() const noexcept { return on_heap_ ? storage_.heap : storage_.local; }
    void release() noexcept;
    void take(ElementVec& other) noexcept;

    union Storage
    {
        std::byte* heap;
        alignas(8) std::byte local[inline_bytes];
    };

    PrimitiveType type_ = PrimitiveType::unit;
    bool on_heap_ = false; // set only when the elements take more than inline_bytes
    std::size_t length_ = 0;
    Storage storage_{};
};

template <class T>
requires is_stored_element_type_v<T> ElementVec ElementVec::from_elements(std::span<const T> elements)
{
    ElementVec result(primitive_type_of<T>, elements.size());
    std::span<T> out = result.elements_mut<T>();
    for (std::size_t i = 0; i < elements.size(); ++i)
        out[i] = elements[i];
    return result;
}

} // namespace tarnel::data_type
