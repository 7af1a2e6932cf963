// Operator::input_port and Operator::output_port: the port answers of the standard kinds, and dispatch to the
// element-wise rule and the engine kinds' port functions. Compile side only.

#include "tarnel/src/ops/element_wise.h"
#include "tarnel/src/ops/operator.h"

namespace tarnel::ops
{

namespace
{

using data_type::PrimitiveType;
using data_type::Timing;

// Index checks against width or 1 and against a u64 payload count share this form.
bool below(std::uint64_t index, Width width) noexcept
{
    // A width of 2 accepts indices 0 and 1, an absent width only 0, and a width of 0 none.
    return index < (width ? std::uint64_t{*width} : 1);
}

// The stops do not return, so a failed index check needs no return after it here or in the
// functions below.
template <OperatorKind K> InputPortType input_of(const UnaryOperator<K>& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_input(name(K), index);
    return bare(op.port);
}

template <OperatorKind K> PortType output_of(const UnaryOperator<K>& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(K), index);
    return op.port;
}

// The index goes on unchecked: the element-wise rule gets the kind, the signature and the index,
// and answers for all the element-wise kinds.
template <OperatorKind K> InputPortType input_of(const ElementWiseOperator<K>& op, std::uint64_t index)
{
    return element_wise_input_port(K, op.signature, index);
}

template <OperatorKind K> PortType output_of(const ElementWiseOperator<K>& op, std::uint64_t index)
{
    return element_wise_output_port(K, op.signature, index);
}

// A block statistic reads a stream and gives a uniform value; element type and width pass through
// unchanged.
template <OperatorKind K> InputPortType input_of(const BlockStatistic<K>& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_input(name(K), index);
    return bare(AtomType{op.element, op.width, Timing::stream});
}

template <OperatorKind K> PortType output_of(const BlockStatistic<K>& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(K), index);
    return AtomType{op.element, op.width, Timing::uniform};
}

// The engine kinds answer through their own port functions.
template <class P> InputPortType input_of(const P& op, std::uint64_t index) requires requires
{
    // The constraint keeps this template to payloads with an input_port member of their own. The
    // standard payloads are served by the overloads that name their types.
    op.input_port(index);
}
{
    return op.input_port(index);
}

template <class P> PortType output_of(const P& op, std::uint64_t index) requires requires
{
    op.output_port(index);
}
{
    return op.output_port(index);
}

// The parameter is there only so that the visitor can call every kind alike; no index is valid.
InputPortType input_of(const Constant&, std::uint64_t index)
{
    messages::stop_no_input(name(Constant::kind), index);
}

// The output is a scalar stream, although the value itself does not change.
PortType output_of(const Constant& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(Constant::kind), index);
    return AtomType{op.value.element_type(), std::nullopt, Timing::stream};
}

// With a width of 2, inputs 0 and 1 are scalars and the one output has two lanes. With no width
// there is one scalar input and a scalar output.
InputPortType input_of(const Merge& op, std::uint64_t index)
{
    if (!below(index, op.width))
        messages::stop_no_input(name(Merge::kind), index);
    return bare(AtomType{op.element, std::nullopt, op.timing});
}

PortType output_of(const Merge& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(Merge::kind), index);
    return AtomType{op.element, op.width, op.timing};
}

// The mirror of Merge: here the width bounds the outputs, and the single input carries all the
// lanes.
InputPortType input_of(const Split& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_input(name(Split::kind), index);
    return bare(AtomType{op.element, op.width, op.timing});
}

PortType output_of(const Split& op, std::uint64_t index)
{
    if (!below(index, op.width))
        messages::stop_no_output(name(Split::kind), index);
    return AtomType{op.element, std::nullopt, op.timing};
}

InputPortType input_of(const Channel& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_input(name(Channel::kind), index);
    return bare(AtomType{op.element, op.width, op.timing});
}

// One scalar output whatever the input's width, where Split has one output per lane.
PortType output_of(const Channel& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(Channel::kind), index);
    return AtomType{op.element, std::nullopt, op.timing};
}

// The two values share element type and width, but each has its own timing.
InputPortType input_of(const SpliceAt& op, std::uint64_t index)
{
    switch (index)
    {
    case 0:
        return bare(AtomType{op.element, op.width, op.first_timing});
    case 1:
        return bare(AtomType{op.element, op.width, op.second_timing});
    case 2: // the splice index: per lane only when asked for and there are lanes
        // With a width of 4 and per_lane_index set, the index has four I32 lanes; with the flag
        // clear, one scalar index serves all four. If the width is absent, the index is scalar
        // either way.
        return bare(
            AtomType{PrimitiveType::i32, op.per_lane_index ? op.width : std::nullopt, Timing::uniform});
    default:
        messages::stop_no_input(name(SpliceAt::kind), index);
    }
}

PortType output_of(const SpliceAt& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(SpliceAt::kind), index);
    // The result is a stream even when both values are uniform.
    return AtomType{op.element, op.width, Timing::stream};
}

// Every input has the output's port type, so merging never changes the type of an event. With
// `inputs` at 0, each index stops.
InputPortType input_of(const EventMerge& op, std::uint64_t index)
{
    if (index >= op.inputs)
        messages::stop_no_input(name(EventMerge::kind), index);
    return bare(op.port);
}

PortType output_of(const EventMerge& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(EventMerge::kind), index);
    return op.port;
}

// Not works on one scalar Bool and has no width; the input's timing is also the output's.
InputPortType input_of(const Not& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_input(name(Not::kind), index);
    return bare(AtomType{PrimitiveType::bool_, std::nullopt, op.timing});
}

PortType output_of(const Not& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(Not::kind), index);
    return AtomType{PrimitiveType::bool_, std::nullopt, op.timing};
}

InputPortType input_of(const RandomBool&, std::uint64_t index)
{
    messages::stop_no_input(name(RandomBool::kind), index);
}

PortType output_of(const RandomBool&, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(RandomBool::kind), index);
    return AtomType{PrimitiveType::bool_, std::nullopt, Timing::stream};
}

// The payload sets only the number of inputs: each is a scalar I64 stream, and the output is a
// scalar F32 stream.
InputPortType input_of(const HashFloatUniform& op, std::uint64_t index)
{
    if (index >= op.inputs)
        messages::stop_no_input(name(HashFloatUniform::kind), index);
    return bare(AtomType{PrimitiveType::i64, std::nullopt, Timing::stream});
}

PortType output_of(const HashFloatUniform&, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(HashFloatUniform::kind), index);
    return AtomType{PrimitiveType::f32, std::nullopt, Timing::stream};
}

// A uniform value has input 0 only, so index 1 stops with "Latch has no input at index 1". For a
// stream value index 1 is the initial value, with the same element type and width but uniform
// timing.
InputPortType input_of(const Latch& op, std::uint64_t index)
{
    if (index == 0)
        return bare(AtomType{op.element, op.width, op.timing});
    if (index == 1 && op.timing == Timing::stream) // the initial value
        return bare(AtomType{op.element, op.width, Timing::uniform});
    messages::stop_no_input(name(Latch::kind), index);
}

// Uniform for both permitted timings of the value, so latching a stream turns it into a uniform
// value.
PortType output_of(const Latch& op, std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(Latch::kind), index);
    return AtomType{op.element, op.width, Timing::uniform};
}

} // namespace

// The visitor hands the payload over under its own type, and overload resolution then picks the
// rule. A new payload needs either an input_of overload or an input_port member, or this call does
// not compile.
InputPortType Operator::input_port(std::uint64_t index) const
{
    return std::visit([index](const auto& op) { return input_of(op, index); }, payload_);
}

// std::visit needs one return type from all alternatives. The output_of overloads therefore return
// PortType, into which their AtomType results convert implicitly.
PortType Operator::output_port(std::uint64_t index) const
{
    return std::visit([index](const auto& op) { return output_of(op, index); }, payload_);
}

} // namespace tarnel::ops
