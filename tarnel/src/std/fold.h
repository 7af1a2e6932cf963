#pragma once
// Constant folding of the standard operator kinds and of the engine's DbToAmp: each fold consumes the
// operands' constant vectors and gives the constant of output 0, or declines. Compiling thread; pure
// functions that keep nothing. The arithmetic is math/numeric.h's, the same the run-time kernels use.

#include "tarnel/src/data_type/element_vec.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/ops/engine.h"
#include "tarnel/src/ops/standard.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarnel::ops
{
class Operator;
} // namespace tarnel::ops

namespace tarnel::standard
{

// The operands' constants in operand order; a fold takes the list over and releases all of it.
using Operands = std::vector<data_type::ElementVec>;
// None declines the fold; otherwise one vector per output (every folding kind gives exactly one).
using Folded = std::optional<std::vector<data_type::ElementVec>>;

// A fold's one result.
inline Folded folded_single(data_type::ElementVec constant)
{
    std::vector<data_type::ElementVec> list;
    list.push_back(std::move(constant));
    return list;
}

// Operands of one element type, each holding 1 or n elements, taken over whole: no element is copied.
template <class T> class Collected
{
public:
    explicit Collected(Operands operands) noexcept : operands_(std::move(operands)) {}

    std::size_t size() const noexcept { return operands_.size(); }
    std::span<const T> operand(std::size_t k) const noexcept { return operands_[k].template elements<T>(); }
    // Channel i of operand k: its only element stands for every channel. Collection guaranteed that an
    // operand of more than one element covers every channel below n.
    T at(std::size_t k, std::size_t i) const noexcept
    {
        std::span<const T> values = operand(k);
        return values.size() == 1 ? values[0] : values[i];
    }

private:
    Operands operands_;
};

// The operands as T when every one has T's element type and 1 or n elements; otherwise none, and the
// operands are released. Unit has no sequence: a Unit operand always gives none.
template <class T> std::optional<Collected<T>> collect_constants(Operands operands, std::size_t n)
{
    for (const data_type::ElementVec& operand : operands)
        if (operand.element_type() != data_type::primitive_type_of<T> ||
            (operand.size() != 1 && operand.size() != n))
            return std::nullopt;
    return Collected<T>(std::move(operands));
}

inline std::optional<Collected<bool>> collect_constants_bool(Operands operands, std::size_t n)
{
    return collect_constants<bool>(std::move(operands), n);
}
inline std::optional<Collected<std::int32_t>> collect_constants_i32(Operands operands, std::size_t n)
{
    return collect_constants<std::int32_t>(std::move(operands), n);
}
inline std::optional<Collected<std::int64_t>> collect_constants_i64(Operands operands, std::size_t n)
{
    return collect_constants<std::int64_t>(std::move(operands), n);
}
inline std::optional<Collected<float>> collect_constants_f32(Operands operands, std::size_t n)
{
    return collect_constants<float>(std::move(operands), n);
}
inline std::optional<Collected<double>> collect_constants_f64(Operands operands, std::size_t n)
{
    return collect_constants<double>(std::move(operands), n);
}

// Element-wise kinds: the payload's element type and output width; every operand of 1 or n elements.
Folded try_fold(const ops::Abs& payload, Operands operands);
Folded try_fold(const ops::Negate& payload, Operands operands);
Folded try_fold(const ops::Sqrt& payload, Operands operands);
Folded try_fold(const ops::Exp& payload, Operands operands);
Folded try_fold(const ops::Log& payload, Operands operands);
Folded try_fold(const ops::Sin& payload, Operands operands);
Folded try_fold(const ops::Cos& payload, Operands operands);
Folded try_fold(const ops::Tan& payload, Operands operands);
Folded try_fold(const ops::Ceil& payload, Operands operands);
Folded try_fold(const ops::Floor& payload, Operands operands);
Folded try_fold(const ops::Trunc& payload, Operands operands);
Folded try_fold(const ops::Round& payload, Operands operands);
Folded try_fold(const ops::Fract& payload, Operands operands);

Folded try_fold(const ops::Add& payload, Operands operands);
Folded try_fold(const ops::Mul& payload, Operands operands);
Folded try_fold(const ops::Min& payload, Operands operands);
Folded try_fold(const ops::Max& payload, Operands operands);
Folded try_fold(const ops::Sub& payload, Operands operands);
Folded try_fold(const ops::Div& payload, Operands operands);
Folded try_fold(const ops::Remainder& payload, Operands operands);
Folded try_fold(const ops::Modulo& payload, Operands operands);
Folded try_fold(const ops::Pow& payload, Operands operands);
Folded try_fold(const ops::Atan2& payload, Operands operands);
Folded try_fold(const ops::Clamp& payload, Operands operands);

Folded try_fold(const ops::Equal& payload, Operands operands);
Folded try_fold(const ops::NotEqual& payload, Operands operands);
Folded try_fold(const ops::LessThan& payload, Operands operands);
Folded try_fold(const ops::LessOrEqual& payload, Operands operands);
Folded try_fold(const ops::GreaterThan& payload, Operands operands);
Folded try_fold(const ops::GreaterOrEqual& payload, Operands operands);

// Logic kinds: the element type of the first operand (Bool without operands), Bool or F32.
Folded try_fold(const ops::All& payload, Operands operands);
Folded try_fold(const ops::Any& payload, Operands operands);
Folded try_fold(const ops::None& payload, Operands operands);
Folded try_fold(const ops::Not& payload, Operands operands);

// Routing, state and source kinds.
Folded try_fold(const ops::Merge& payload, Operands operands);
Folded try_fold(const ops::Channel& payload, Operands operands);
Folded try_fold(const ops::SpliceAt& payload, Operands operands);
Folded try_fold(const ops::Latch& payload, Operands operands);
Folded try_fold(const ops::HashFloatUniform& payload, Operands operands);

// One F32 operand of one value x folds to db_to_amp(x). Reads nothing of the operator.
Folded db_to_amp_try_fold(const ops::Operator& op, Operands operands);

// Decibels to linear amplitude: powf(10, x / 20), the quotient rounded to F32 first. The DbToAmp processor
// computes its values with this function too, so that folded and run-time amplitudes agree bit for bit.
float db_to_amp(float decibels) noexcept;

} // namespace tarnel::standard
