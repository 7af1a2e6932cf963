// Port counts of every operator kind. Compile side only.

#include "tarnel/src/ops/operator.h"

namespace tarnel::ops
{

namespace
{

// An absent width is one scalar channel and so counts as one port, as a width of 1 does. This must
// agree with below() in ports.cpp, which accepts the indices for the same width.
std::uint64_t width_or_one(Width width) noexcept
{
    return width ? *width : 1;
}

struct Counts
{
    std::uint64_t inputs;
    std::uint64_t outputs;
};

template <OperatorKind K> Counts counts_of(const UnaryOperator<K>&) noexcept
{
    return {1, 1};
}

template <OperatorKind K> Counts counts_of(const ElementWiseOperator<K>& op) noexcept
{
    return {op.signature.inputs.size(), 1};
}

template <OperatorKind K> Counts counts_of(const BlockStatistic<K>&) noexcept
{
    return {1, 1};
}

// K alone fixes the counts: `stereo` changes how wide the audio ports are, not how many there are.
template <OperatorKind K> Counts counts_of(const DeviceEffect<K>&) noexcept
{
    return {device_input_count(K), device_output_count(K)};
}

Counts counts_of(const Constant&) noexcept
{
    return {0, 1};
}

Counts counts_of(const Merge& op) noexcept
{
    return {width_or_one(op.width), 1};
}

Counts counts_of(const Split& op) noexcept
{
    return {1, width_or_one(op.width)};
}

Counts counts_of(const Channel&) noexcept
{
    return {1, 1};
}

// The two values to splice and the splice index, in the order input_of answers them.
Counts counts_of(const SpliceAt&) noexcept
{
    return {3, 1};
}

Counts counts_of(const EventMerge& op) noexcept
{
    return {op.inputs, 1};
}

Counts counts_of(const Not&) noexcept
{
    return {1, 1};
}

Counts counts_of(const RandomBool&) noexcept
{
    return {0, 1};
}

Counts counts_of(const HashFloatUniform& op) noexcept
{
    return {op.inputs, 1};
}

// Relies on the numbers of Timing: uniform has to be 0 and stream 1 for the count to match
// input_of, which accepts index 1 only for a stream value.
Counts counts_of(const Latch& op) noexcept
{
    // The value, then for a stream value its uniform initial value. Construction refuses an event-timed
    // value, so the count never claims a port the queries refuse.
    return {data_type::code(op.timing) + std::uint64_t{1}, 1};
}

Counts counts_of(const DbToAmp&) noexcept
{
    return {1, 1};
}

Counts counts_of(const Position&) noexcept
{
    return {2, 1};
}

Counts counts_of(const ActivityDetector&) noexcept
{
    return {1, 1};
}

Counts counts_of(const NoteActivityMeter&) noexcept
{
    return {1, 1};
}

Counts counts_of(const NotesOperator&) noexcept
{
    return {3, 4};
}

// With extra_outputs at 4 there are 7 outputs: 0 to 2 are the fixed ones and 3 to 6 the item
// distances.
Counts counts_of(const TimelineClock& op) noexcept
{
    return {3, 3 + op.extra_outputs};
}

Counts counts_of(const SubtractiveOperator&) noexcept
{
    return {16, 1};
}

Counts counts_of(const AudioOperator&) noexcept
{
    return {1, 4};
}

// Overload resolution picks the rule from the payload's type, so a new alternative without a
// counts_of overload fails to compile. The counts are written apart from the port queries; a
// change to one needs the same change to the other.
Counts counts(const OperatorPayload& payload) noexcept
{
    return std::visit([](const auto& op) noexcept { return counts_of(op); }, payload);
}

} // namespace

std::uint64_t Operator::input_count() const noexcept
{
    return counts(payload_).inputs;
}

std::uint64_t Operator::output_count() const noexcept
{
    return counts(payload_).outputs;
}

} // namespace tarnel::ops
