// Constant vectors: construction, copying and the operations of the compiler side. Elements are kept as
// raw bytes in one block, so copies, equality and concatenation work on bytes; operations that read values
// dispatch on the element type once per call.

#include "tarnel/src/data_type/element_vec.h"

#include "base/src/stop.h"
#include "tarnel/src/data_type/conversion.h"
#include "tarnel/src/data_type/messages.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <source_location>
#include <utility>

namespace tarnel::data_type
{
namespace
{

// Builds new vectors through one private constructor, which checks the byte size, chooses
// in-object or heap storage and leaves the elements for its caller to fill. The on_heap_ flag says
// which union member is live, so copying, moving and releasing all turn on it. Unit vectors hold a
// count and no bytes, so the typed operations give them a branch of their own. Impossible sizes
// stop the program, while concat, convert and scalar_at answer unsuitable input with an empty
// optional.
std::size_t checked_multiply(std::size_t a, std::size_t b, std::string_view overflow_message,
                             std::source_location where = std::source_location::current()) noexcept
{
    std::size_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        base::fatal_stop(overflow_message, where);
    return product;
}

// Compares floats by representation, in step with eq: a NaN matches a NaN of the same bits, and
// 0.0 does not match -0.0.
template <class T> bool same_bits(T a, T b) noexcept
{
    if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(a) ==
               std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(b);
    else
        return a == b;
}

} // namespace

// Heap elements are left unwritten, so a caller must fill them before anything reads the vector.
ElementVec::ElementVec(PrimitiveType type, std::size_t length) : type_(type), length_(length)
{
    std::size_t size = element_size(type);
    // A Unit count needs no storage, so it may be as large as size_t allows without reaching the
    // size checks below.
    if (size == 0 || length == 0)
        return;
    // The elements are implicitly created in the raw block (all element types are implicit-lifetime).
    std::size_t bytes = checked_multiply(length, size, messages::capacity_overflow);
    // A product can fit size_t and still be too large for pointer differences: with 64-bit sizes,
    // 2^60 F64 elements take 2^63 bytes, one more than PTRDIFF_MAX.
    if (bytes > static_cast<std::size_t>(PTRDIFF_MAX))
        base::fatal_stop(messages::capacity_overflow);
    // Two F32 elements take 8 bytes and stay in the object; three take 12 and go to the heap.
    if (bytes <= inline_bytes)
        return;
    storage_.heap = static_cast<std::byte*>(::operator new(bytes));
    // Set only once the allocation has succeeded, since from here on data() follows the pointer
    // and release() frees it.
    on_heap_ = true;
}

ElementVec::ElementVec(const ElementVec& other) : type_(other.type_), length_(other.length_)
{
    // The common case, a scalar or a short vector, is three words copied; the size was checked when the
    // original was made.
    if (!other.on_heap_)
    {
        // Copies the whole union, which carries the in-object bytes along; a heap pointer must
        // never be copied this way, or two vectors would free one block.
        storage_ = other.storage_;
        return;
    }
    const std::span<const std::byte> source = other.bytes();
    storage_.heap = static_cast<std::byte*>(::operator new(source.size()));
    on_heap_ = true;
    std::memcpy(storage_.heap, source.data(), source.size());
}

ElementVec::~ElementVec()
{
    release();
}

// Leaves type_, length_ and the old pointer as they were, so the object must be destroyed or
// refilled by take() straight afterwards.
void ElementVec::release() noexcept
{
    if (on_heap_)
        ::operator delete(storage_.heap);
    on_heap_ = false;
}

// Takes the other's elements, leaving it an empty vector of its element type.
void ElementVec::take(ElementVec& other) noexcept
{
    // The receiver must not own a heap block here, because its storage_ is overwritten without
    // being freed.
    type_ = other.type_;
    length_ = std::exchange(other.length_, 0);
    // Clearing the other's flag as it is read leaves exactly one owner to free the block.
    on_heap_ = std::exchange(other.on_heap_, false);
    storage_ = other.storage_;
}

ElementVec& ElementVec::operator=(const ElementVec& other)
{
    // The copy is finished before the old elements are released, so a failed allocation leaves
    // this vector unchanged. The temporary then goes through move assignment, which takes over its
    // block.
    if (this != &other)
        *this = ElementVec(other);
    return *this;
}

ElementVec::ElementVec(ElementVec&& other) noexcept
{
    // The default member initializers have already made this an empty vector with no heap block,
    // as take() requires.
    take(other);
}

ElementVec& ElementVec::operator=(ElementVec&& other) noexcept
{
    // Without this test a self-move would free its own block and keep the old length over storage
    // that no longer holds the elements.
    if (this != &other)
    {
        release();
        take(other);
    }
    return *this;
}

ElementVec ElementVec::unit(std::size_t count) noexcept
{
    // Can be noexcept because the constructor returns before allocating when the element size is
    // zero.
    return ElementVec(PrimitiveType::unit, count);
}

ElementVec ElementVec::zeroed(PrimitiveType type, std::size_t length)
{
    ElementVec result(type, length);
    std::span<const std::byte> bytes = result.bytes();
    // All-zero bytes are false, integer 0 and positive 0.0, so one memset serves each stored type.
    if (!bytes.empty())
        std::memset(result.data(), 0, bytes.size());
    return result;
}

ElementVec ElementVec::from_scalar(const Scalar& scalar)
{
    return dispatch_element_type(scalar.element_type(),
                                 [&](auto tag)
                                 {
                                     using T = typename decltype(tag)::type;
                                     if constexpr (std::is_same_v<T, UnitElement>)
                                         return unit(1);
                                     else
                                         return from_elements<T>({scalar.as<T>()});
                                 });
}

// Works in two passes: the first checks the types and adds up the lengths, the second copies. Unit
// parts only have their counts added, as they have no bytes.
std::optional<ElementVec> ElementVec::concat(std::span<const ElementVec> parts)
{
    if (parts.empty())
        return std::nullopt;
    PrimitiveType type = parts.front().type_;
    std::size_t total = 0;
    for (const ElementVec& part : parts)
    {
        if (part.type_ != type)
            return std::nullopt;
        // Unit counts have no memory behind them, so even a short list of parts can overflow the
        // sum.
        if (__builtin_add_overflow(total, part.length_, &total))
            base::fatal_stop(messages::capacity_overflow);
    }
    // One allocation for the whole result, then the parts' bytes back to back.
    ElementVec result(type, total);
    std::size_t offset = 0;
    for (const ElementVec& part : parts)
    {
        if (part.type_ != type)
            base::fatal_stop(messages::concat_checked_element_type);
        std::span<const std::byte> bytes = part.bytes();
        // The offset counts bytes, not elements: F32 parts of 2 and 3 elements land at offsets 0
        // and 8 of a 20-byte block.
        if (!bytes.empty())
            std::memcpy(result.data() + offset, bytes.data(), bytes.size());
        offset += bytes.size();
    }
    return result;
}

void ElementVec::check_element_type(PrimitiveType expected) const noexcept
{
    // Runs before elements() and elements_mut() reinterpret the bytes, so a wrong T stops the
    // program instead of misreading them.
    if (type_ != expected) [[unlikely]]
        base::fatal_stopf(messages::element_type_mismatch, "ElementVec", text(expected).data(),
                          text(type_).data());
}

std::optional<Scalar> ElementVec::is_uniform() const noexcept
{
    // Must come first, since front() below needs at least one element and an empty Unit vector has
    // no common value either.
    if (length_ == 0)
        return std::nullopt;
    return dispatch_element_type(type_,
                                 [&](auto tag) -> std::optional<Scalar>
                                 {
                                     using T = typename decltype(tag)::type;
                                     if constexpr (std::is_same_v<T, UnitElement>)
                                         return Scalar::unit();
                                     else
                                     {
                                         std::span<const T> values = elements<T>();
                                         T first = values.front();
                                         // With same_bits, {0.0, -0.0} is not uniform, while two
                                         // NaNs of identical bits are.
                                         bool uniform = std::all_of(values.begin(), values.end(),
                                                                    [&](T v) { return same_bits(v, first); });
                                         return uniform ? std::optional<Scalar>(Scalar::of(first))
                                                        : std::nullopt;
                                     }
                                 });
}

ElementVec ElementVec::repeated(std::size_t n) const
{
    // Unit takes its own path so that an overflowing count stops with the message about length
    // rather than capacity.
    if (type_ == PrimitiveType::unit)
        return unit(checked_multiply(length_, n, messages::repeated_length_overflow));
    // This guards the element count; the constructor then guards the byte size. Repeating two I32
    // elements 3 times makes 6 elements, with the 8-byte block copied to offsets 0, 8 and 16.
    ElementVec result(type_, checked_multiply(length_, n, messages::capacity_overflow));
    std::span<const std::byte> block = bytes();
    if (!block.empty())
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(result.data() + i * block.size(), block.data(), block.size());
    return result;
}

ElementVec ElementVec::broadcast(std::size_t n) const
{
    // Checked before the dispatch because front() below relies on it. The target length n may
    // still be 0, which gives an empty vector.
    if (length_ != 1)
        base::fatal_stopf(messages::broadcast_length_assertion, length_, std::size_t{1});
    return dispatch_element_type(type_,
                                 [&](auto tag)
                                 {
                                     using T = typename decltype(tag)::type;
                                     if constexpr (std::is_same_v<T, UnitElement>)
                                         return unit(n);
                                     else
                                     {
                                         ElementVec result(type_, n);
                                         std::span<T> out = result.elements_mut<T>();
                                         std::fill(out.begin(), out.end(), elements<T>().front());
                                         return result;
                                     }
                                 });
}

std::optional<ElementVec> ElementVec::convert(PrimitiveType to) const
{
    // Refuses pairs outside the table before any type dispatch, so the lambda's last branch is
    // there only to let those combinations compile.
    if (!has_conversion(type_, to))
        return std::nullopt;
    // Both element types are parameters of one lambda: clang checks a branch that depends only on an
    // enclosing lambda's type, as in a nested one, even where the if constexpr discards it.
    auto convert = [&](auto from_tag, auto to_tag) -> std::optional<ElementVec>
    {
        using From = typename decltype(from_tag)::type;
        using To = typename decltype(to_tag)::type;
        // Unit to itself is in the table but has no elements to convert, so only the count carries
        // over.
        if constexpr (std::is_same_v<From, UnitElement> && std::is_same_v<To, UnitElement>)
            return unit(length_);
        else if constexpr (is_stored_element_type_v<From> && is_stored_element_type_v<To> &&
                           has_conversion_v<From, To>)
        {
            ElementVec result(to, length_);
            convert_elements<From, To>(elements<From>(), result.elements_mut<To>());
            return result;
        }
        else
            return std::nullopt; // not in the table; refused above
    };
    // The outer dispatch fixes the source type and the inner one the target, turning two run-time
    // values into one typed call.
    return dispatch_element_type(
        type_, [&](auto from_tag)
        { return dispatch_element_type(to, [&](auto to_tag) { return convert(from_tag, to_tag); }); });
}

std::optional<Scalar> ElementVec::scalar_at(std::size_t index) const noexcept
{
    // An empty vector fails here for any index. With length 1, index 7 passes and reads position
    // 0; with length 4, index 4 gives nothing.
    if (length_ != 1 && index >= length_)
        return std::nullopt;
    std::size_t position = length_ == 1 ? 0 : index;
    return dispatch_element_type(type_,
                                 [&](auto tag)
                                 {
                                     using T = typename decltype(tag)::type;
                                     if constexpr (std::is_same_v<T, UnitElement>)
                                         return Scalar::unit();
                                     else
                                         return Scalar::of(elements<T>()[position]);
                                 });
}

bool ElementVec::eq(const ElementVec& other) const noexcept
{
    // Equal type and length mean equal byte sizes, so memcmp may use this vector's size for both
    // sides.
    if (type_ != other.type_ || length_ != other.length_)
        return false;
    // Bool and integers by value and floats by bit pattern: for every element type that is byte equality.
    std::span<const std::byte> mine = bytes();
    // Two Unit vectors are settled by their counts alone, since their byte spans are empty.
    return mine.empty() || std::memcmp(mine.data(), other.data(), mine.size()) == 0;
}

} // namespace tarnel::data_type
