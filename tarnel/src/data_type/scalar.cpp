// Scalar values, their constants and their text forms. Any thread; allocates nothing.

#include "tarnel/src/data_type/scalar.h"

#include "base/src/stop.h"
#include "tarnel/src/data_type/float_text.h"
#include "tarnel/src/data_type/messages.h"

#include <charconv>

namespace tarnel::data_type
{
namespace
{

template <class Int> void append_decimal(ShortText& out, Int value) noexcept
{
    // The longest value, the smallest i64 "-9223372036854775808", takes 20 characters, so 24 leave
    // room for both integer types. to_chars writes no terminating null; the length comes from the
    // end pointer it returns.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// The value alone: the text form of every kind but Unit, whose value is empty.
void append_value(ShortText& out, const Scalar& scalar) noexcept
{
    switch (scalar.element_type())
    {
    case PrimitiveType::unit:
        return;
    case PrimitiveType::bool_:
        out.append(scalar.as_bool() ? "true" : "false");
        return;
    case PrimitiveType::i32:
        append_decimal(out, scalar.as_i32());
        return;
    case PrimitiveType::i64:
        append_decimal(out, scalar.as_i64());
        return;
    case PrimitiveType::f32:
        out.append(float_text(scalar.as_f32()));
        return;
    case PrimitiveType::f64:
        out.append(float_text(scalar.as_f64()));
        return;
    }
}

} // namespace

Scalar Scalar::zero(PrimitiveType type) noexcept
{
    // Value-initialising each element type gives the unit element, false, 0 or 0.0, and of() tags
    // it with the matching element type.
    return dispatch_element_type(type, [](auto tag) { return of(typename decltype(tag)::type{}); });
}

Scalar Scalar::one(PrimitiveType type) noexcept
{
    // The lambda names its return type because the stopping branch has no return statement: its
    // type would otherwise be deduced as void and differ from the numeric instantiations.
    return dispatch_element_type(type,
                                 [](auto tag) -> Scalar
                                 {
                                     using T = typename decltype(tag)::type;
                                     // Decided at compile time, so T(1) is not instantiated for
                                     // UnitElement, which has no such conversion. For bool it
                                     // would compile and yield true, hence the explicit exclusion.
                                     if constexpr (std::is_same_v<T, UnitElement> || std::is_same_v<T, bool>)
                                         base::fatal_stop(messages::no_multiplicative_identity);
                                     else
                                         return of(T(1));
                                 });
}

void Scalar::check_type(PrimitiveType expected) const noexcept
{
    // The message takes the expected type first, then the one held. data() works as a C string
    // here because text() returns views of whole string literals.
    if (type_ != expected) [[unlikely]]
        base::fatal_stopf(messages::element_type_mismatch, "Scalar", text(expected).data(),
                          text(type_).data());
}

bool Scalar::as_bool() const noexcept
{
    check_type(PrimitiveType::bool_);
    return bits_ != 0;
}

std::int32_t Scalar::as_i32() const noexcept
{
    check_type(PrimitiveType::i32);
    // The upper half is zero, so narrowing loses nothing: -3 is held as 0x00000000FFFFFFFD, and
    // the low 32 bits read back as -3.
    return std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(bits_));
}

std::int64_t Scalar::as_i64() const noexcept
{
    check_type(PrimitiveType::i64);
    return std::bit_cast<std::int64_t>(bits_);
}

float Scalar::as_f32() const noexcept
{
    check_type(PrimitiveType::f32);
    // bit_cast needs operands of equal size, so the pattern is first cut to 32 bits; converting
    // the number itself would change the value.
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits_));
}

double Scalar::as_f64() const noexcept
{
    check_type(PrimitiveType::f64);
    return std::bit_cast<double>(bits_);
}

ShortText text(const Scalar& scalar) noexcept
{
    ShortText out;
    // append_value writes nothing for Unit, so its text is supplied here.
    if (scalar.element_type() == PrimitiveType::unit)
        out.append("()");
    else
        append_value(out, scalar);
    return out;
}

ShortText debug_text(const Scalar& scalar) noexcept
{
    ShortText out;
    out.append(debug_text(scalar.element_type()));
    // Unit stays bare as "Unit", without an empty pair of parentheses; an i32 of -3 becomes
    // "I32(-3)".
    if (scalar.element_type() != PrimitiveType::unit)
    {
        out.append("(");
        append_value(out, scalar);
        out.append(")");
    }
    return out;
}

} // namespace tarnel::data_type
