// Type errors: the role-to-variant map and the debug form. Build thread only.

#include "tarnel/src/hir/typecheck/type_error.h"

#include "base/src/rebuild_assign.h"
#include "base/src/stop.h"

namespace tarnel::hir::typecheck
{
namespace
{

// Declared ahead of print_fields, which looks up its overloads where it is defined, while the two
// bodies call print_fields in turn. Without this the generic template would be chosen for the
// nested records.
void print_field(std::ostream& out, const OperandMismatch& m);
void print_field(std::ostream& out, const OperandFound& f);

// Fallback for types that have a stream operator, such as counts, ids and Ty. The plain overloads
// below win for the types they name exactly.
template <class T> void print_field(std::ostream& out, const T& value)
{
    out << value;
}

void print_field(std::ostream& out, std::string_view text)
{
    out << '"' << text << '"';
}

void print_field(std::ostream& out, Timing timing)
{
    out << data_type::debug_text(timing);
}

void print_field(std::ostream& out, PrimitiveType element)
{
    out << data_type::debug_text(element);
}

void print_field(std::ostream& out, const data_type::Scalar& scalar)
{
    out << data_type::debug_text(scalar);
}

// Keeps an absent width apart from a present one: None against Some(4).
void print_field(std::ostream& out, const std::optional<std::uint16_t>& width)
{
    if (width)
        out << "Some(" << *width << ')';
    else
        out << "None";
}

void print_width(std::ostream& out, PrimitiveType element, const ops::Width& width)
{
    out << data_type::text(element);
    // Tests presence and not value, so a width of 0 is printed too.
    if (width)
        out << '<' << *width << '>';
}

// An atom port prints its type and then its timing. Any other port is taken to be structured and
// prints like {f32, i32<2>} Event.
void print_field(std::ostream& out, const ops::PortType& port)
{
    if (const ops::AtomType* atom = port.as_atom())
    {
        print_width(out, atom->element, atom->width);
        out << ' ' << data_type::debug_text(atom->timing);
        return;
    }
    out << '{';
    const char* separator = "";
    for (const ops::FieldType& field : *port.as_structured())
    {
        out << separator;
        print_width(out, field.element, field.width);
        separator = ", ";
    }
    out << "} Event";
}

template <class Tuple> void print_fields(std::ostream& out, const Tuple& fields)
{
    // The two closing brackets are read apart: the first ends the template argument list, the
    // second is a greater-than against 0. A variant without data therefore prints its bare name,
    // with no parentheses.
    if constexpr (std::tuple_size_v < Tuple >> 0)
    {
        out << '(';
        std::apply(
            [&](const auto&... field)
            {
                // The comma fold runs left to right, so the separator is empty for the first field
                // and a comma for those after it.
                const char* separator = "";
                ((out << separator, print_field(out, field), separator = ", "), ...);
            },
            fields);
        out << ')';
    }
}

void print_field(std::ostream& out, const OperandMismatch& m)
{
    out << "OperandMismatch";
    print_fields(out, m.fields());
}

void print_field(std::ostream& out, const OperandFound& f)
{
    out << "OperandFound";
    print_fields(out, f.fields());
}

} // namespace

// Turns the place of an operand into its error variant. Both records are built up front and the
// role picks one: reduce_source wraps the expected and found types, if_condition only the found
// ones.
TypeError role_mismatch(const OperandRole& role, Atom expected_atom, Timing expected_timing, Atom found_atom,
                        Timing found_timing)
{
    const OperandMismatch m{expected_atom, expected_timing, found_atom, found_timing};
    const OperandFound found{found_atom, found_timing};
    using Kind = OperandRole::Kind;
    switch (role.kind)
    {
    case Kind::apply_input:
        return ApplyInputMismatch{m, role.index};
    case Kind::call_argument:
        return CallArgumentMismatch{m, role.index};
    case Kind::segment_bound:
        // The bound is passed on as a view, so its text must outlive the error.
        return SegmentBoundMismatch{found, role.bound};
    case Kind::output_init:
        return OutputInitMismatch{m, role.index};
    case Kind::to_stream_value:
        return ToStreamValueMismatch{m};
    case Kind::splat_value:
        return SplatValueMismatch{m};
    case Kind::reduce_source:
        return ReduceSourceMismatch{m};
    case Kind::reduce_fallback:
        return ReduceFallbackMismatch{m};
    case Kind::reduce_at_source:
        return ReduceAtSourceMismatch{m};
    case Kind::reduce_at_index:
        return ReduceAtIndexMismatch{m};
    case Kind::reduce_at_fallback:
        return ReduceAtFallbackMismatch{m};
    case Kind::find_first_source:
        return FindFirstSourceMismatch{m};
    case Kind::find_first_comparand:
        return FindFirstComparandMismatch{m};
    case Kind::cast_value:
        return CastValueMismatch{m};
    case Kind::if_condition:
        return ConditionMismatch{found};
    case Kind::switch_scrutinee:
        return ScrutineeMismatch{found};
    case Kind::store_value:
        return StoreValueMismatch{m};
    case Kind::emit_offset:
        return EmitOffsetMismatch{found};
    }
    // The cases above return, so only a kind value outside the enumeration gets here. No return
    // follows, which relies on fatal_stop not coming back.
    base::fatal_stop("typecheck-unreachable: an operand role outside its enumeration");
}

std::string_view type_error_name(const TypeError& error)
{
    // Reads the static name through the alternative's type; the view stays valid after the error
    // is gone.
    return std::visit([](const auto& variant) { return std::decay_t<decltype(variant)>::name; }, error);
}

std::ostream& operator<<(std::ostream& out, const TypeError& error)
{
    std::visit(
        [&](const auto& variant)
        {
            out << variant.name;
            print_fields(out, variant.fields());
        },
        error);
    return out;
}

// Defaulted here and not in the header, so that the code for the alternatives is generated in this
// one place.
TypeError::TypeError(TypeError&&) noexcept = default;
TypeError& TypeError::operator=(TypeError&& other) noexcept
{
    return base::rebuild_assign(*this, std::move(other));
}
TypeError::~TypeError() = default;

bool operator==(const TypeError& a, const TypeError& b)
{
    // The casts choose the variant's own comparison; comparing a and b directly would call this
    // operator again without end. The variant compares the alternative first and then its data.
    return static_cast<const TypeErrorVariant&>(a) == static_cast<const TypeErrorVariant&>(b);
}

} // namespace tarnel::hir::typecheck
