// Constant folding of the routing kinds (Merge, Channel, SpliceAt), of Latch, of HashFloatUniform and of the
// engine's DbToAmp. Compiling thread. These folds move values rather than compute them, so they check the
// operands' shapes and otherwise hand the operands' own vectors back where they can.

#include "tarnel/src/std/fold.h"

#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"
#include "tarnel/src/std/math/numeric.h"
#include "tarnel/src/std/source.h"

#include <algorithm>
#include <bit>
#include <type_traits>

namespace tarnel::standard
{
namespace
{

using data_type::ElementVec;
using data_type::PrimitiveType;
using data_type::Scalar;

// The Latch's two operands hold the same values: integers and Bool exactly, floats numerically (a NaN
// matches nothing, ±0.0 match), Unit by count.
bool same_latch_values(const ElementVec& value, const ElementVec& initial) noexcept
{
    if (value.element_type() != initial.element_type() || value.size() != initial.size())
        return false;
    return data_type::dispatch_element_type(value.element_type(),
                                            [&](auto tag)
                                            {
                                                using T = typename decltype(tag)::type;
                                                if constexpr (std::is_same_v<T, data_type::UnitElement>)
                                                    return true;
                                                else
                                                    return std::ranges::equal(value.elements<T>(),
                                                                              initial.elements<T>());
                                            });
}

// One step of SpliceAt's channel loop.
enum class SpliceStatus : std::uint8_t
{
    channel, // `value` is the next channel's one-element vector
    end,
    failed,
};

struct SpliceStep
{
    SpliceStatus status;
    ElementVec value;
};

// Channel `channel` of the result: the after value, but only when it cannot differ from what the run time
// writes in any frame. A splice frame above 0 lets the before value show in the first frames, so it must
// then have the after value's exact bits (NaN payloads and the sign of zero included).
SpliceStep splice_at_fold_next(const Operands& operands, std::size_t& channel, std::size_t n)
{
    if (channel >= n)
        return {SpliceStatus::end, {}};
    std::size_t i = channel++;
    std::optional<Scalar> before = operands[0].scalar_at(i);
    std::optional<Scalar> after = operands[1].scalar_at(i);
    std::optional<Scalar> frame = operands[2].scalar_at(i);
    if (!before || !after || !frame || frame->element_type() != PrimitiveType::i32)
        return {SpliceStatus::failed, {}};
    if (frame->as_i32() > 0 && *before != *after)
        return {SpliceStatus::failed, {}};
    return {SpliceStatus::channel, ElementVec::from_scalar(*after)};
}

} // namespace

// Every operand one value (Unit: a count of 1), joined in operand order; no operands or mixed element
// types give none through the join.
Folded try_fold(const ops::Merge&, Operands operands)
{
    if (!std::ranges::all_of(operands, [](const ElementVec& operand) { return operand.size() == 1; }))
        return std::nullopt;
    std::optional<ElementVec> joined = ElementVec::concat(operands);
    if (!joined)
        return std::nullopt;
    return folded_single(std::move(*joined));
}

// A one-value operand is the value of every channel; a longer one must have the declared input width, and
// the index must fall inside it.
Folded try_fold(const ops::Channel& payload, Operands operands)
{
    if (operands.size() != 1)
        return std::nullopt;
    const ElementVec& operand = operands.front();
    std::optional<Scalar> value;
    if (operand.size() == 1)
        value = operand.scalar_at(0);
    else if (payload.width && operand.size() == *payload.width && payload.index < operand.size())
        value = operand.scalar_at(payload.index);
    if (!value)
        return std::nullopt;
    return folded_single(ElementVec::from_scalar(*value));
}

// Operands: the value before the splice, the value from the splice on, the I32 splice frame.
Folded try_fold(const ops::SpliceAt& payload, Operands operands)
{
    if (operands.size() != 3)
        return std::nullopt;
    std::size_t n = payload.width.value_or(1);
    std::vector<ElementVec> channels;
    channels.reserve(n);
    std::size_t channel = 0;
    for (;;)
    {
        SpliceStep step = splice_at_fold_next(operands, channel, n);
        if (step.status == SpliceStatus::failed)
            return std::nullopt;
        if (step.status == SpliceStatus::end)
            break;
        channels.push_back(std::move(step.value));
    }
    std::optional<ElementVec> joined = ElementVec::concat(channels);
    if (!joined)
        return std::nullopt;
    return folded_single(std::move(*joined));
}

// The operand comes back unchanged. A stream-timed Latch shows its initial value before it first latches,
// so it folds only when the initial value is the same. The operand must also hold exactly one value per
// declared channel: the run-time Latch latches a shorter value into its first channels only and keeps zero
// in the rest, so neither the short operand nor a broadcast of it is what the run writes.
Folded try_fold(const ops::Latch& payload, Operands operands)
{
    bool with_initial = payload.timing == data_type::Timing::stream;
    if (operands.size() != (with_initial ? 2u : 1u))
        return std::nullopt;
    if (with_initial && !same_latch_values(operands[0], operands[1]))
        return std::nullopt;
    if (operands[0].size() != payload.width.value_or(1))
        return std::nullopt;
    return folded_single(std::move(operands[0]));
}

// One I64 value per input, mixed into the seed's hash in operand order.
Folded try_fold(const ops::HashFloatUniform& payload, Operands operands)
{
    if (operands.size() != payload.inputs)
        return std::nullopt;
    std::uint64_t h = SplitMix64::mix(payload.seed);
    for (const ElementVec& operand : operands)
    {
        if (operand.element_type() != PrimitiveType::i64 || operand.size() != 1)
            return std::nullopt;
        h = SplitMix64::mix(h ^ std::bit_cast<std::uint64_t>(operand.elements<std::int64_t>()[0]));
    }
    return folded_single(ElementVec::from_elements({hash_to_uniform(h, payload.low, payload.high)}));
}

Folded db_to_amp_try_fold(const ops::Operator&, Operands operands)
{
    if (operands.size() != 1 || operands[0].element_type() != PrimitiveType::f32 || operands[0].size() != 1)
        return std::nullopt;
    return folded_single(ElementVec::from_elements({db_to_amp(operands[0].elements<float>()[0])}));
}

float db_to_amp(float decibels) noexcept
{
    return math::pow(10.0f, decibels / 20.0f);
}

} // namespace tarnel::standard
