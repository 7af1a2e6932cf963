// Constant folding of the element-wise kinds: unary functions, arithmetic, comparisons and logic. Compiling
// thread. Each fold picks its element type once, collects the operands in place and computes channel by
// channel with the rule of math/numeric.h that the kind's kernel applies per element.

#include "tarnel/src/std/fold.h"

#include "tarnel/src/std/math/numeric.h"

#include <type_traits>

namespace tarnel::standard
{
namespace
{

using data_type::ElementVec;
using data_type::PrimitiveType;

// The element types a kind folds.
enum class Column : std::uint8_t
{
    numbers,  // I32, I64, F32, F64
    floats,   // F32, F64
    bool_f32, // Bool, F32
};

template <Column C, class T>
inline constexpr bool in_column = C == Column::numbers  ? math::Number<T>
                                  : C == Column::floats ? math::Float<T>
                                                        : std::is_same_v<T, bool> || std::is_same_v<T, float>;

std::size_t channels_of(const ops::Width& width) noexcept
{
    return width.value_or(1);
}

// The n-element result of element type Out, channel i being channel(i).
template <class Out, class F> ElementVec per_channel(std::size_t n, F channel)
{
    ElementVec result = ElementVec::zeroed(data_type::primitive_type_of<Out>, n);
    std::span<Out> out = result.elements_mut<Out>();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = channel(i);
    return result;
}

// The shared steps: type in the kind's column, operands collected as 1 or n elements, the operand count
// where the kind fixes one; then compute(collected, n) gives the result vector.
template <Column C, class Compute>
Folded fold_element_wise(PrimitiveType type, Operands operands, std::size_t n,
                         std::optional<std::size_t> arity, Compute compute)
{
    return data_type::dispatch_element_type(
        type,
        [&](auto tag) -> Folded
        {
            using T = typename decltype(tag)::type;
            if constexpr (!in_column<C, T>)
                return std::nullopt;
            else
            {
                std::optional<Collected<T>> collected = collect_constants<T>(std::move(operands), n);
                if (!collected || (arity && collected->size() != *arity))
                    return std::nullopt;
                auto result = compute(*collected, n);
                if constexpr (std::is_same_v<decltype(result), ElementVec>)
                    return folded_single(std::move(result));
                else if (!result)
                    return std::nullopt;
                else
                    return folded_single(std::move(*result));
            }
        });
}

// Unary kinds: one operand of the payload's port type.
template <Column C, class Rule> Folded fold_unary(const ops::AtomType& port, Operands operands, Rule rule)
{
    return fold_element_wise<C>(port.element, std::move(operands), channels_of(port.width), 1,
                                [&]<class T>(const Collected<T>& x, std::size_t n) {
                                    return per_channel<T>(n, [&](std::size_t i) { return rule(x.at(0, i)); });
                                });
}

// What a variadic fold does where a step meets two NaNs. Add and Mul decline: the processor returns the NaN
// its instruction holds first, and an optimising compiler may swap the operands of a commutative
// instruction, differently here and in the kernel's loops, so no fold can promise the run's bits. Min and
// Max choose between NaNs by their own rule.
enum class NanPairs : std::uint8_t
{
    decline,
    fold,
};

// Add, Mul, Min, Max: the accumulator starts as operand 0's channel itself (a lone −0.0 stays −0.0), and
// each later operand is combined in operand order, rounding at every step as the kernel does.
template <class Rule, class Identity>
Folded fold_variadic(const ops::ElementWiseSignature& signature, Operands operands, NanPairs nan_pairs,
                     Rule rule, Identity identity)
{
    return fold_element_wise<Column::numbers>(
        signature.output.element, std::move(operands), channels_of(signature.output.width), std::nullopt,
        [&]<class T>(const Collected<T>& x, std::size_t n) -> std::optional<ElementVec>
        {
            bool declined = false;
            ElementVec result = per_channel<T>(n,
                                               [&](std::size_t i)
                                               {
                                                   if (x.size() == 0)
                                                       return identity(std::type_identity<T>{});
                                                   T acc = x.at(0, i);
                                                   for (std::size_t k = 1; k < x.size(); ++k)
                                                   {
                                                       if constexpr (math::Float<T>)
                                                           declined |= nan_pairs == NanPairs::decline &&
                                                                       math::is_nan(acc) &&
                                                                       math::is_nan(x.at(k, i));
                                                       acc = rule(acc, x.at(k, i));
                                                   }
                                                   return acc;
                                               });
            if (declined)
                return std::nullopt;
            return result;
        });
}

// The two-operand kinds, and the comparisons with their Bool result.
template <Column C, class Rule>
Folded fold_pair(const ops::ElementWiseSignature& signature, Operands operands, Rule rule)
{
    return fold_element_wise<C>(
        signature.output.element, std::move(operands), channels_of(signature.output.width), 2,
        [&]<class T>(const Collected<T>& x, std::size_t n)
        {
            using Out = decltype(rule(T{}, T{}));
            return per_channel<Out>(n, [&](std::size_t i) { return rule(x.at(0, i), x.at(1, i)); });
        });
}

// Equal (Conjunction) and NotEqual: operand 0's channel against every later operand's, so with no or one
// operand Equal holds and NotEqual does not.
template <bool Conjunction>
Folded fold_equality(const ops::ElementWiseSignature& signature, Operands operands)
{
    return fold_element_wise<Column::numbers>(
        signature.output.element, std::move(operands), channels_of(signature.output.width), std::nullopt,
        []<class T>(const Collected<T>& x, std::size_t n)
        {
            return per_channel<bool>(n,
                                     [&](std::size_t i)
                                     {
                                         // IEEE: a NaN differs from everything, ±0.0 are equal.
                                         bool some_differs = false;
                                         for (std::size_t k = 1; k < x.size(); ++k)
                                             some_differs = some_differs || x.at(k, i) != x.at(0, i);
                                         return Conjunction ? !some_differs : some_differs;
                                     });
        });
}

// All, Any and None over the operands' truth values; the element type is the first operand's.
enum class Logic : std::uint8_t
{
    all,
    any,
    none,
};

PrimitiveType first_element_type(const Operands& operands) noexcept
{
    return operands.empty() ? PrimitiveType::bool_ : operands.front().element_type();
}

template <Logic L> Folded fold_logic(const ops::ElementWiseSignature& signature, Operands operands)
{
    PrimitiveType type = first_element_type(operands);
    return fold_element_wise<Column::bool_f32>(
        type, std::move(operands), channels_of(signature.output.width), std::nullopt,
        []<class T>(const Collected<T>& x, std::size_t n)
        {
            return per_channel<bool>(n,
                                     [&](std::size_t i)
                                     {
                                         bool some = false;
                                         bool every = true;
                                         for (std::size_t k = 0; k < x.size(); ++k)
                                         {
                                             bool t = math::truth(x.at(k, i));
                                             some = some || t;
                                             every = every && t;
                                         }
                                         return L == Logic::all ? every : (L == Logic::any ? some : !some);
                                     });
        });
}

} // namespace

Folded try_fold(const ops::Abs& payload, Operands operands)
{
    return fold_unary<Column::numbers>(payload.port, std::move(operands),
                                       [](auto x) { return math::abs(x); });
}
Folded try_fold(const ops::Negate& payload, Operands operands)
{
    return fold_unary<Column::numbers>(payload.port, std::move(operands),
                                       [](auto x) { return math::negate(x); });
}
Folded try_fold(const ops::Sqrt& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::sqrt(x); });
}
Folded try_fold(const ops::Exp& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands), [](auto x) { return math::exp(x); });
}
Folded try_fold(const ops::Log& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands), [](auto x) { return math::log(x); });
}
Folded try_fold(const ops::Sin& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::sin_turns(x); });
}
Folded try_fold(const ops::Cos& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::cos_turns(x); });
}
Folded try_fold(const ops::Tan& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::tan_turns(x); });
}
Folded try_fold(const ops::Ceil& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::ceil(x); });
}
Folded try_fold(const ops::Floor& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::floor(x); });
}
Folded try_fold(const ops::Trunc& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::trunc(x); });
}
Folded try_fold(const ops::Round& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::round(x); });
}
Folded try_fold(const ops::Fract& payload, Operands operands)
{
    return fold_unary<Column::floats>(payload.port, std::move(operands),
                                      [](auto x) { return math::fract(x); });
}

Folded try_fold(const ops::Add& payload, Operands operands)
{
    return fold_variadic(
        payload.signature, std::move(operands), NanPairs::decline,
        [](auto a, auto b) { return math::add(a, b); },
        []<class T>(std::type_identity<T>) { return math::add_identity<T>; });
}
Folded try_fold(const ops::Mul& payload, Operands operands)
{
    return fold_variadic(
        payload.signature, std::move(operands), NanPairs::decline,
        [](auto a, auto b) { return math::mul(a, b); },
        []<class T>(std::type_identity<T>) { return math::mul_identity<T>; });
}
Folded try_fold(const ops::Min& payload, Operands operands)
{
    return fold_variadic(
        payload.signature, std::move(operands), NanPairs::fold,
        [](auto a, auto b) { return math::min(a, b); },
        []<class T>(std::type_identity<T>) { return math::min_identity<T>; });
}
Folded try_fold(const ops::Max& payload, Operands operands)
{
    return fold_variadic(
        payload.signature, std::move(operands), NanPairs::fold,
        [](auto a, auto b) { return math::max(a, b); },
        []<class T>(std::type_identity<T>) { return math::max_identity<T>; });
}
Folded try_fold(const ops::Sub& payload, Operands operands)
{
    return fold_pair<Column::numbers>(payload.signature, std::move(operands),
                                      [](auto a, auto b) { return math::sub(a, b); });
}
Folded try_fold(const ops::Div& payload, Operands operands)
{
    return fold_pair<Column::numbers>(payload.signature, std::move(operands),
                                      [](auto a, auto b) { return math::div(a, b); });
}
Folded try_fold(const ops::Remainder& payload, Operands operands)
{
    return fold_pair<Column::numbers>(payload.signature, std::move(operands),
                                      [](auto a, auto b) { return math::remainder(a, b); });
}
Folded try_fold(const ops::Modulo& payload, Operands operands)
{
    return fold_pair<Column::numbers>(payload.signature, std::move(operands),
                                      [](auto a, auto b) { return math::modulo(a, b); });
}
Folded try_fold(const ops::Pow& payload, Operands operands)
{
    return fold_pair<Column::floats>(payload.signature, std::move(operands),
                                     [](auto a, auto b) { return math::pow(a, b); });
}
Folded try_fold(const ops::Atan2& payload, Operands operands)
{
    return fold_pair<Column::floats>(payload.signature, std::move(operands),
                                     [](auto a, auto b) { return math::atan2(a, b); });
}

// Operands: the value, then the two bounds in either order.
Folded try_fold(const ops::Clamp& payload, Operands operands)
{
    return fold_element_wise<Column::numbers>(
        payload.signature.output.element, std::move(operands), channels_of(payload.signature.output.width), 3,
        []<class T>(const Collected<T>& x, std::size_t n)
        {
            return per_channel<T>(n, [&](std::size_t i)
                                  { return math::clamp(x.at(0, i), x.at(1, i), x.at(2, i)); });
        });
}

Folded try_fold(const ops::Equal& payload, Operands operands)
{
    return fold_equality<true>(payload.signature, std::move(operands));
}
Folded try_fold(const ops::NotEqual& payload, Operands operands)
{
    return fold_equality<false>(payload.signature, std::move(operands));
}
// IEEE comparisons, false on NaN; integers compare signed.
Folded try_fold(const ops::LessThan& payload, Operands operands)
{
    return fold_pair<Column::numbers>(payload.signature, std::move(operands),
                                      [](auto a, auto b) { return a < b; });
}
Folded try_fold(const ops::LessOrEqual& payload, Operands operands)
{
    return fold_pair<Column::numbers>(payload.signature, std::move(operands),
                                      [](auto a, auto b) { return a <= b; });
}
Folded try_fold(const ops::GreaterThan& payload, Operands operands)
{
    return fold_pair<Column::numbers>(payload.signature, std::move(operands),
                                      [](auto a, auto b) { return a > b; });
}
Folded try_fold(const ops::GreaterOrEqual& payload, Operands operands)
{
    return fold_pair<Column::numbers>(payload.signature, std::move(operands),
                                      [](auto a, auto b) { return a >= b; });
}

Folded try_fold(const ops::All& payload, Operands operands)
{
    return fold_logic<Logic::all>(payload.signature, std::move(operands));
}
Folded try_fold(const ops::Any& payload, Operands operands)
{
    return fold_logic<Logic::any>(payload.signature, std::move(operands));
}
Folded try_fold(const ops::None& payload, Operands operands)
{
    return fold_logic<Logic::none>(payload.signature, std::move(operands));
}

// One operand of exactly one value, one Bool out: an F32 is false only at ±0.0, so NaN negates to false.
Folded try_fold(const ops::Not&, Operands operands)
{
    PrimitiveType type = first_element_type(operands);
    return fold_element_wise<Column::bool_f32>(
        type, std::move(operands), 1, 1,
        []<class T>(const Collected<T>& x, std::size_t)
        { return ElementVec::from_elements({!math::truth(x.at(0, 0))}); });
}

} // namespace tarnel::standard
