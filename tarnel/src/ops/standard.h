#pragma once
// The payloads of the language's standard operator kinds (0 to 44), one type per kind. Plain values, built
// once by whoever emits the instruction and never changed; compile side only.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"
#include "tarnel/src/ops/operator_kind.h"
#include "tarnel/src/ops/port_type.h"

#include <cstdint>

namespace tarnel::ops
{

struct Constant
{
    static constexpr OperatorKind kind = OperatorKind::constant;
    data_type::Scalar value;

    friend bool operator==(const Constant&, const Constant&) = default;
};

// Width or 1 scalar inputs into one vector.
struct Merge
{
    static constexpr OperatorKind kind = OperatorKind::merge;
    Width width;
    data_type::Timing timing;
    data_type::PrimitiveType element;

    friend bool operator==(const Merge&, const Merge&) = default;
};

// One vector into width or 1 scalar outputs.
struct Split
{
    static constexpr OperatorKind kind = OperatorKind::split;
    Width width;
    data_type::Timing timing;
    data_type::PrimitiveType element;

    friend bool operator==(const Split&, const Split&) = default;
};

struct Channel
{
    static constexpr OperatorKind kind = OperatorKind::channel;
    std::uint64_t index;
    Width width;
    data_type::Timing timing;
    data_type::PrimitiveType element;

    friend bool operator==(const Channel&, const Channel&) = default;
};

struct SpliceAt
{
    static constexpr OperatorKind kind = OperatorKind::splice_at;
    data_type::PrimitiveType element;
    Width width;
    data_type::Timing first_timing;
    data_type::Timing second_timing;
    bool per_lane_index;

    friend bool operator==(const SpliceAt&, const SpliceAt&) = default;
};

struct EventMerge
{
    static constexpr OperatorKind kind = OperatorKind::event_merge;
    PortType port;
    std::uint64_t inputs;

    friend bool operator==(const EventMerge&, const EventMerge&) = default;
};

struct Not
{
    static constexpr OperatorKind kind = OperatorKind::not_;
    data_type::Timing timing;

    friend bool operator==(const Not&, const Not&) = default;
};

// The unary kinds carry their one port type, input and output alike.
template <OperatorKind K> struct UnaryOperator
{
    static constexpr OperatorKind kind = K;
    AtomType port;

    friend bool operator==(const UnaryOperator&, const UnaryOperator&) = default;
};

using Abs = UnaryOperator<OperatorKind::abs>;
using Ceil = UnaryOperator<OperatorKind::ceil>;
using Cos = UnaryOperator<OperatorKind::cos>;
using Exp = UnaryOperator<OperatorKind::exp>;
using Floor = UnaryOperator<OperatorKind::floor>;
using Fract = UnaryOperator<OperatorKind::fract>;
using Log = UnaryOperator<OperatorKind::log>;
using Negate = UnaryOperator<OperatorKind::negate>;
using Round = UnaryOperator<OperatorKind::round>;
using Sqrt = UnaryOperator<OperatorKind::sqrt>;
using Tan = UnaryOperator<OperatorKind::tan>;
using Trunc = UnaryOperator<OperatorKind::trunc>;
using Sin = UnaryOperator<OperatorKind::sin>;

// The element-wise kinds carry their whole signature, so one kind serves every element type and width.
template <OperatorKind K> struct ElementWiseOperator
{
    static constexpr OperatorKind kind = K;
    ElementWiseSignature signature;

    friend bool operator==(const ElementWiseOperator&, const ElementWiseOperator&) = default;
};

using All = ElementWiseOperator<OperatorKind::all>;
using None = ElementWiseOperator<OperatorKind::none>;
using Any = ElementWiseOperator<OperatorKind::any>;
using Add = ElementWiseOperator<OperatorKind::add>;
using Atan2 = ElementWiseOperator<OperatorKind::atan2>;
using Clamp = ElementWiseOperator<OperatorKind::clamp>;
using Div = ElementWiseOperator<OperatorKind::div>;
using Modulo = ElementWiseOperator<OperatorKind::modulo>;
using Mul = ElementWiseOperator<OperatorKind::mul>;
using Pow = ElementWiseOperator<OperatorKind::pow>;
using Remainder = ElementWiseOperator<OperatorKind::remainder>;
using Sub = ElementWiseOperator<OperatorKind::sub>;
using Equal = ElementWiseOperator<OperatorKind::equal>;
using NotEqual = ElementWiseOperator<OperatorKind::not_equal>;
using LessThan = ElementWiseOperator<OperatorKind::less_than>;
using LessOrEqual = ElementWiseOperator<OperatorKind::less_or_equal>;
using GreaterThan = ElementWiseOperator<OperatorKind::greater_than>;
using GreaterOrEqual = ElementWiseOperator<OperatorKind::greater_or_equal>;
using Min = ElementWiseOperator<OperatorKind::min>;
using Max = ElementWiseOperator<OperatorKind::max>;

struct RandomBool
{
    static constexpr OperatorKind kind = OperatorKind::random_bool;

    friend bool operator==(const RandomBool&, const RandomBool&) = default;
};

struct HashFloatUniform
{
    static constexpr OperatorKind kind = OperatorKind::hash_float_uniform;
    std::uint64_t seed;
    float low;
    float high;
    std::uint64_t inputs;

    friend bool operator==(const HashFloatUniform&, const HashFloatUniform&) = default;
};

// `timing` is the value input's: uniform (one input) or stream (followed by a uniform initial value). An
// event-timed value is refused when the operator is made.
struct Latch
{
    static constexpr OperatorKind kind = OperatorKind::latch;
    Width width;
    data_type::Timing timing;
    data_type::PrimitiveType element;

    friend bool operator==(const Latch&, const Latch&) = default;
};

// Rms and Peak: one block statistic per channel.
template <OperatorKind K> struct BlockStatistic
{
    static constexpr OperatorKind kind = K;
    Width width;
    data_type::PrimitiveType element;

    friend bool operator==(const BlockStatistic&, const BlockStatistic&) = default;
};

using Rms = BlockStatistic<OperatorKind::rms>;
using Peak = BlockStatistic<OperatorKind::peak>;

} // namespace tarnel::ops
