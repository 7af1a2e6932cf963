#pragma once
// The type of an operator port and the algebraic constants an input offers the optimiser. Plain values built
// and read where a build is compiled; a structured port owns its field list.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tarnel::ops
{

// Absent: one scalar channel. Present: a vector of that many lanes (a width of 1 is a one-lane vector).
using Width = std::optional<std::uint16_t>;

// A port that carries plain values.
struct AtomType
{
    data_type::PrimitiveType element;
    Width width;
    data_type::Timing timing;

    friend bool operator==(const AtomType&, const AtomType&) = default;
};

// One field of a structured event.
struct FieldType
{
    data_type::PrimitiveType element;
    Width width;

    friend bool operator==(const FieldType&, const FieldType&) = default;
};

// An atom port, or a structured event port (always event-timed) with its ordered fields.
class PortType
{
public:
    PortType(AtomType atom) : value_(atom) {}
    static PortType structured(std::vector<FieldType> fields) { return PortType(Value(std::move(fields))); }

    bool is_atom() const noexcept { return std::holds_alternative<AtomType>(value_); }
    // Null for a structured port.
    const AtomType* as_atom() const noexcept { return std::get_if<AtomType>(&value_); }
    // Null for an atom port.
    const std::vector<FieldType>* as_structured() const noexcept
    {
        return std::get_if<std::vector<FieldType>>(&value_);
    }
    data_type::Timing timing() const noexcept
    {
        const AtomType* atom = as_atom();
        return atom ? atom->timing : data_type::Timing::event;
    }

    friend bool operator==(const PortType&, const PortType&) = default;

private:
    using Value = std::variant<AtomType, std::vector<FieldType>>;
    explicit PortType(Value value) : value_(std::move(value)) {}

    Value value_;
};

// The note events of the engine's note ports: four scalar fields I32, I64, F32, F32.
PortType note_event_port();

// The payload of the element-wise kinds. For the comparisons `output` carries the operands' element type;
// their output port itself is Bool.
struct ElementWiseSignature
{
    std::vector<AtomType> inputs;
    AtomType output;

    friend bool operator==(const ElementWiseSignature&, const ElementWiseSignature&) = default;
};

// An identity or absorbing element of one input.
struct PortConstant
{
    data_type::Scalar value;    // of the input's element type
    bool nan_sensitive;         // the law holds only while no NaN flows through the operator
    bool signed_zero_sensitive; // the law holds only up to the sign of a zero result

    friend bool operator==(const PortConstant&, const PortConstant&) = default;
};

struct InputPortType
{
    PortType port;
    // Combining any x with it on this input yields x.
    std::optional<PortConstant> identity;
    // A value equal to it on this input fixes the result to that same constant.
    std::optional<PortConstant> absorber;

    friend bool operator==(const InputPortType&, const InputPortType&) = default;
};

// An input that has neither an identity nor an absorber.
inline InputPortType bare(PortType port)
{
    return InputPortType{std::move(port), std::nullopt, std::nullopt};
}

} // namespace tarnel::ops
