// ElementSlice operations and the shared bounds and type stops of the port views. Audio thread: every
// function; nothing allocates.

#include "tarnel/src/run/io/element_slice.h"

#include "base/src/stop.h"
#include "tarnel/src/run/io/messages.h"

#include <cstring>
#include <type_traits>

namespace tarnel::run::io
{

namespace detail
{

void stop(const char* message) noexcept
{
    base::fatal_stop(message);
}

// Each type name goes out as an int length followed by a pointer, because a string_view need not
// be null-terminated and a printf-style precision argument must be an int.
void stop_element_type(data_type::PrimitiveType expected, data_type::PrimitiveType got) noexcept
{
    std::string_view want = data_type::text(expected);
    std::string_view have = data_type::text(got);
    base::fatal_stopf(messages::expected_element_type, static_cast<int>(want.size()), want.data(),
                      static_cast<int>(have.size()), have.data());
}

void stop_index(std::size_t index, std::size_t size) noexcept
{
    base::fatal_stopf(messages::index_out_of_range, index, size);
}

void stop_range(std::size_t start, std::size_t end, std::size_t size) noexcept
{
    base::fatal_stopf(messages::range_out_of_range, start, end, size);
}

// Returns normally only when the types match, unlike the stop functions above, so a caller can go
// on to use one element size for both sides.
void check_copy_types(data_type::PrimitiveType destination, data_type::PrimitiveType source) noexcept
{
    if (destination == source)
        return;
    std::string_view dst = data_type::text(destination);
    std::string_view src = data_type::text(source);
    base::fatal_stopf(messages::copy_element_type_mismatch, static_cast<int>(dst.size()), dst.data(),
                      static_cast<int>(src.size()), src.data());
}

} // namespace detail

namespace
{

// Clamps to SIZE_MAX instead of wrapping. With position SIZE_MAX and count 2, a plain sum would
// report an end of 1, below the start.
std::size_t saturating_add(std::size_t a, std::size_t b) noexcept
{
    std::size_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? SIZE_MAX : sum;
}

// Shared by both slice classes. The result views the same memory as the input and copies no
// elements.
template <class Slice> Slice subslice_of(const Slice& slice, std::size_t position, std::size_t count) noexcept
{
    // Testing position first keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. With size 8, position 6 and count 3, 3 exceeds the 2 remaining, so it stops with
    // the range 6 to 9. Position 8 with count 0 passes and gives an empty slice.
    if (position > slice.size() || count > slice.size() - position)
        detail::stop_range(position, saturating_add(position, count), slice.size());
    // Unit slices built by unit() hold a null pointer, so the data pointer is passed on without
    // arithmetic and only the count changes.
    if (slice.element_type() == data_type::PrimitiveType::unit)
        return Slice(slice.element_type(), slice.data(), count);
    // Byte pointers allow the offset arithmetic that void pointers do not; the conditional type
    // keeps const for ElementSlice and yields a writable pointer for ElementSliceMut.
    auto* bytes =
        static_cast<std::conditional_t<std::is_same_v<Slice, ElementSlice>, const std::byte*, std::byte*>>(
            slice.data());
    // position counts elements, so it is scaled to bytes: position 3 with 4-byte elements starts
    // 12 bytes in.
    return Slice(slice.element_type(), bytes + position * data_type::element_size(slice.element_type()),
                 count);
}

} // namespace

ElementSlice ElementSlice::subslice(std::size_t position, std::size_t count) const noexcept
{
    return subslice_of(*this, position, count);
}

ElementSliceMut ElementSliceMut::subslice(std::size_t position, std::size_t count) const noexcept
{
    return subslice_of(*this, position, count);
}

std::optional<data_type::Scalar> ElementSlice::single_value() const noexcept
{
    if (size_ != 1)
        return std::nullopt;
    return data_type::dispatch_element_type(type_,
                                            [this](auto tag)
                                            {
                                                using T = typename decltype(tag)::type;
                                                // A Unit element has no storage to read, so this
                                                // branch must not dereference data_, which may be
                                                // null.
                                                if constexpr (std::is_same_v<T, data_type::UnitElement>)
                                                    return data_type::Scalar::unit();
                                                else
                                                    return data_type::Scalar::of(
                                                        *static_cast<const T*>(data_));
                                            });
}

// const covers only the slice's own fields; the elements it points to are still overwritten.
void ElementSliceMut::copy_from(const ElementSlice& source) const noexcept
{
    detail::check_copy_types(type_, source.element_type());
    // Lengths must match exactly, with no partial copy. This runs before the Unit test below, so
    // Unit slices are held to it too.
    if (size_ != source.size())
        base::fatal_stopf(messages::copy_length_mismatch, size_, source.size());
    // memmove permits the two slices to overlap, as subslices of one buffer can. The size test
    // keeps a null pointer of an empty slice from reaching it.
    if (type_ != data_type::PrimitiveType::unit && size_ != 0)
        std::memmove(data_, source.data(), size_ * data_type::element_size(type_));
}

} // namespace tarnel::run::io
