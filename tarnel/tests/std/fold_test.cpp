// Constant folding through Operator::try_fold: a table of folds and declines over every folding kind, the
// kinds that never fold, and the operand collection the element-wise folds share.

#include "tarnel/src/ops/operator.h"
#include "tarnel/src/std/fold.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace std_fold_test
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::ops::AtomType;
using tarnel::ops::ElementWiseSignature;
using tarnel::ops::Operator;
using tarnel::ops::Width;
using tarnel::standard::Operands;

// The least value has no positive counterpart in its type, so negating it, taking its absolute
// value or dividing it by -1 wraps back to itself. Several rows below rely on that.
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
// A quiet NaN with a clear sign bit. Rows that negate it check where a NaN leads, not its sign,
// because same_float accepts any NaN for an expected NaN.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// This helper and the four after it fix the element type by their parameter type. Plain literals
// then convert, so i64s({1}) holds an i64 and f32s({1}) an f32, which the rows about mixed types
// depend on.
ElementVec bools(std::initializer_list<bool> v)
{
    return ElementVec::from_elements(v);
}
ElementVec i32s(std::initializer_list<std::int32_t> v)
{
    return ElementVec::from_elements(v);
}
ElementVec i64s(std::initializer_list<std::int64_t> v)
{
    return ElementVec::from_elements(v);
}
ElementVec f32s(std::initializer_list<float> v)
{
    return ElementVec::from_elements(v);
}
ElementVec f64s(std::initializer_list<double> v)
{
    return ElementVec::from_elements(v);
}

// An element-wise operator whose inputs and output all have `element` and `width`.
template <class P> Operator element_wise(PrimitiveType element, Width width, std::size_t inputs)
{
    AtomType atom{element, width, Timing::uniform};
    // The list holds the same atom once per declared input. The declared count is separate from
    // the operands a row passes, and a count of 0 gives the empty signature used by the rows
    // without operands.
    return Operator(P{ElementWiseSignature{std::vector<AtomType>(inputs, atom), atom}});
}

// Declares one atom for both input and output. Uniform timing is enough here because the folds are
// called directly and nothing runs.
template <class P> Operator unary(PrimitiveType element, Width width)
{
    return Operator(P{AtomType{element, width, Timing::uniform}});
}

// Timing is a parameter because it changes the operand list: a stream latch folds from a value and
// an initial value, a uniform latch from the value alone.
Operator latch(PrimitiveType element, Width width, Timing timing)
{
    return Operator(tarnel::ops::Latch{width, timing, element});
}

// The last argument asks for one splice frame per channel whenever a width is given. With a width
// of 2 the frame operand is i32s({0, 3}), while without a width it holds a single frame.
Operator splice_at(PrimitiveType element, Width width)
{
    return Operator(
        tarnel::ops::SpliceAt{element, width, Timing::uniform, Timing::uniform, width.has_value()});
}

// The declared type is i32 in every row, including the one that passes a unit operand and still
// expects a unit result.
Operator channel(std::uint64_t index, Width width)
{
    return Operator(tarnel::ops::Channel{index, width, Timing::uniform, PrimitiveType::i32});
}

// The input count is declared apart from the operands given, so a row can pass fewer operands than
// declared and expect a decline.
Operator hash(std::uint64_t seed, float low, float high, std::uint64_t inputs)
{
    return Operator(tarnel::ops::HashFloatUniform{seed, low, high, inputs});
}

// Decides equality for one pair of floats, and is handed to std::ranges::equal as the predicate
// for both float types.
template <class T> bool same_float(T expected, T actual)
{
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    // Only the expected value is tested here. If it is a number and the actual value is NaN, the
    // bit comparison below fails, as it should.
    if (std::isnan(expected))
        return std::isnan(actual);
    // Comparing bits and not values keeps 0.0 and -0.0 apart, which the == operator would treat as
    // equal.
    return std::bit_cast<Bits>(expected) == std::bit_cast<Bits>(actual);
}

// Same element type and length and the same elements, floats bit for bit (so −0.0 differs from +0.0),
// except that any NaN matches any NaN: the payload of a computed NaN belongs to no rule.
bool same_constant(const ElementVec& expected, const ElementVec& actual)
{
    // Type and length are settled first, because the typed views below are only valid for the
    // matching element type.
    if (expected.element_type() != actual.element_type() || expected.size() != actual.size())
        return false;
    if (expected.element_type() == PrimitiveType::f32)
        return std::ranges::equal(expected.elements<float>(), actual.elements<float>(), same_float<float>);
    if (expected.element_type() == PrimitiveType::f64)
        return std::ranges::equal(expected.elements<double>(), actual.elements<double>(), same_float<double>);
    // Reached for types other than f32 and f64, which need no special rule for NaN or signed
    // zeros.
    return expected == actual;
}

// Used only in failure messages: the type's name, then the elements in brackets with a comma
// before each one but the first.
std::string describe(const ElementVec& vector)
{
    std::string out = std::string(debug_text(vector.element_type())) + "[";
    for (std::size_t i = 0; i < vector.size(); ++i)
        out += (i ? ", " : "") + text(*vector.scalar_at(i)).str();
    return out + "]";
}

// Accepts the result of try_fold as it is, so a decline prints as words and need not be
// dereferenced by the caller.
std::string describe(const std::optional<std::vector<ElementVec>>& folded)
{
    if (!folded)
        return "no fold";
    std::string out = "{";
    for (const ElementVec& vector : *folded)
        out += describe(vector) + " ";
    return out + "}";
}

// The channel count const_fold compares a folded constant with: output 0's width, or 1.
std::size_t declared_channels(const Operator& op)
{
    // Requires that output 0 is an atom, since the pointer is used unchecked. A missing width
    // counts as one channel.
    return op.output_port(0).as_atom()->width.value_or(1);
}

// One row of the table. The operator and its operands are stored apart so that they can disagree:
// many rows declare one shape and pass another, and expect the fold to refuse.
struct Case
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    Operator op;
    // Listed in operand order and combined channel by channel. For Div, {7, -7, i32_min} over {0,
    // 2, -1} gives {0, -3, i32_min}: division by zero yields 0, quotients are cut toward zero, and
    // the overflowing one wraps.
    Operands operands;
    // Written at full output width even if the operands are shorter, so Add of {2} and {1, 2, 3}
    // expects {3, 4, 5}. An empty pair of braces in a row means no value, hence a decline.
    std::optional<ElementVec> expected; // none: the fold declines
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Builds the table in a function, so the local using directive and the short type names do not
// reach the rest of the file, where a name such as Operands or Case could become ambiguous.
std::vector<Case> cases()
{
    using namespace tarnel::ops;
    constexpr auto i32 = PrimitiveType::i32;
    constexpr auto i64 = PrimitiveType::i64;
    constexpr auto f32 = PrimitiveType::f32;
    constexpr auto f64 = PrimitiveType::f64;
    constexpr auto boolean = PrimitiveType::bool_;
    // Means that no width is declared. The result then has one element, yet it is not the same as
    // a declared width of 1.
    constexpr Width scalar = std::nullopt;
    // Some expected values need working out. In f32 the step near 1e8 is 8, so 1e8 + 4 rounds back
    // to 1e8, twice; adding 4 + 4 first would give 100000008. Modulo follows no sign: -7 by 2 and
    // 7 by -2 both give 1, while 7 by 0 gives 7. Clamp sorts its bounds, so 15 between 10 and 0
    // gives 10. SpliceAt with frames {0, 3} folds {1, 5} and {2, 5} to {2, 5}: lane 0 has already
    // switched, and lane 1 holds 5 on both sides.
    return {
        // Operand shapes: one value stands for every channel; other lengths decline.
        {"AddBroadcastsOneValue",
         element_wise<Add>(i32, 3, 2),
         {i32s({2}), i32s({1, 2, 3})},
         i32s({3, 4, 5})},
        {"AddDeclinesOperandOfOtherLength", element_wise<Add>(i32, 3, 2), {i32s({2}), i32s({1, 2})}, {}},
        {"AddDeclinesMixedTypes", element_wise<Add>(i32, scalar, 2), {i32s({1}), i64s({1})}, {}},
        {"AddDeclinesOtherDeclaredType", element_wise<Add>(f32, scalar, 2), {f64s({1}), f64s({2})}, {}},
        {"AddDeclinesBool", element_wise<Add>(boolean, scalar, 2), {bools({true}), bools({true})}, {}},
        {"AddDeclinesUnitOperand", element_wise<Add>(i32, scalar, 2), {i32s({1}), ElementVec::unit(1)}, {}},
        {"SubDeclinesUnitOperands",
         element_wise<Sub>(PrimitiveType::unit, scalar, 2),
         {ElementVec::unit(1), ElementVec::unit(1)},
         {}},
        {"EqualDeclinesUnitOperand", element_wise<Equal>(i32, scalar, 1), {ElementVec::unit(1)}, {}},
        {"SubDeclinesThirdOperand", element_wise<Sub>(i32, scalar, 3), {i32s({3}), i32s({2}), i32s({1})}, {}},
        {"ClampDeclinesTwoOperands", element_wise<Clamp>(f32, scalar, 2), {f32s({1}), f32s({2})}, {}},
        {"SqrtDeclinesInteger", unary<Sqrt>(i32, scalar), {i32s({4})}, {}},
        {"PowDeclinesInteger", element_wise<Pow>(i64, scalar, 2), {i64s({2}), i64s({3})}, {}},
        {"AbsDeclinesBool", unary<Abs>(boolean, scalar), {bools({true})}, {}},

        // Integer arithmetic wraps.
        {"AddWrapsI32", element_wise<Add>(i32, scalar, 2), {i32s({i32_max}), i32s({1})}, i32s({i32_min})},
        {"MulWrapsI64", element_wise<Mul>(i64, scalar, 2), {i64s({i64_max}), i64s({2})}, i64s({-2})},
        {"SubWrapsI64", element_wise<Sub>(i64, scalar, 2), {i64s({i64_min}), i64s({1})}, i64s({i64_max})},
        {"AbsKeepsLeastValue", unary<Abs>(i32, 3), {i32s({i32_min, -5, 5})}, i32s({i32_min, 5, 5})},
        {"NegateKeepsLeastValue", unary<Negate>(i64, 2), {i64s({i64_min, 7})}, i64s({i64_min, -7})},
        {"AbsClearsSignOfFloats", unary<Abs>(f32, 2), {f32s({-0.0f, -nan_f})}, f32s({0.0f, nan_f})},
        {"NegateFlipsSignOfZero", unary<Negate>(f64, scalar), {f64s({0.0})}, f64s({-0.0})},

        // Variadic arithmetic: neutral values with no operand, operand 0 itself with one.
        {"AddOfNothingIsZero", element_wise<Add>(i32, 2, 0), {}, i32s({0, 0})},
        {"MulOfNothingIsOne", element_wise<Mul>(f64, scalar, 0), {}, f64s({1.0})},
        {"MaxOfNothingIsNegativeInfinity", element_wise<Max>(f32, 2, 0), {}, f32s({-inf_f, -inf_f})},
        {"MinOfNothingIsGreatestI64", element_wise<Min>(i64, scalar, 0), {}, i64s({i64_max})},
        {"AddKeepsLoneNegativeZero", element_wise<Add>(f32, scalar, 1), {f32s({-0.0f})}, f32s({-0.0f})},
        {"AddRoundsInOperandOrder",
         element_wise<Add>(f32, scalar, 3),
         {f32s({1e8f}), f32s({4.0f}), f32s({4.0f})},
         f32s({1e8f})},
        // Add and Mul decline where two NaNs meet: which one the run returns depends on how the compiler
        // ordered the kernel's commutative instruction. One NaN folds.
        {"AddDeclinesTwoNaNs", element_wise<Add>(f32, 2, 2), {f32s({nan_f, 1.0f}), f32s({-nan_f, 2.0f})}, {}},
        {"MulDeclinesANaNMeetingAProducedNaN",
         element_wise<Mul>(f64, scalar, 3),
         {f64s({0.0}), f64s({INFINITY}), f64s({NAN})},
         {}},
        {"AddFoldsOneNaN",
         element_wise<Add>(f32, scalar, 3),
         {f32s({1.0f}), f32s({-nan_f}), f32s({2.0f})},
         f32s({-nan_f})},
        {"MaxSkipsNaN",
         element_wise<Max>(f32, 2, 2),
         {f32s({nan_f, 1.0f}), f32s({1.0f, nan_f})},
         f32s({1.0f, 1.0f})},
        {"MaxOfEqualZerosTakesLater",
         element_wise<Max>(f32, 2, 2),
         {f32s({0.0f, -0.0f}), f32s({-0.0f, 0.0f})},
         f32s({-0.0f, 0.0f})},
        {"MaxOfNaNsIsNaN", element_wise<Max>(f64, scalar, 2), {f64s({NAN}), f64s({NAN})}, f64s({NAN})},
        {"MinSkipsNaNAnywhere",
         element_wise<Min>(f32, scalar, 3),
         {f32s({nan_f}), f32s({3.0f}), f32s({nan_f})},
         f32s({3.0f})},

        // Division.
        {"DivI32Edges",
         element_wise<Div>(i32, 3, 2),
         {i32s({7, -7, i32_min}), i32s({0, 2, -1})},
         i32s({0, -3, i32_min})},
        {"RemainderI32Edges",
         element_wise<Remainder>(i32, 3, 2),
         {i32s({-7, 7, i32_min}), i32s({2, 0, -1})},
         i32s({-1, 7, 0})},
        {"ModuloI32Edges",
         element_wise<Modulo>(i32, 4, 2),
         {i32s({-7, 7, 7, 123}), i32s({2, -2, 0, -1})},
         i32s({1, 1, 7, 0})},
        {"ModuloI64Edges",
         element_wise<Modulo>(i64, 3, 2),
         {i64s({i64_min, i64_min, -1}), i64s({3, -1, i64_min})},
         i64s({1, 0, i64_max})},
        {"ModuloF32",
         element_wise<Modulo>(f32, 3, 2),
         {f32s({-1.0f, 1.0f, 5.5f}), f32s({3.0f, 0.0f, -2.0f})},
         f32s({2.0f, nan_f, 1.5f})},
        {"RemainderF64ByZeroIsNaN",
         element_wise<Remainder>(f64, 2, 2),
         {f64s({-7.5, 1.0}), f64s({2.0, 0.0})},
         f64s({-1.5, NAN})},
        {"DivF32ByZero",
         element_wise<Div>(f32, 2, 2),
         {f32s({1.0f, -1.0f}), f32s({0.0f})},
         f32s({inf_f, -inf_f})},

        // Float functions; angles in turns.
        {"CosOfHalfTurn", unary<Cos>(f32, scalar), {f32s({0.5f})}, f32s({-1.0f})},
        {"SinOfQuarterTurn", unary<Sin>(f64, scalar), {f64s({0.25})}, f64s({1.0})},
        {"RoundHalvesAwayFromZero",
         unary<Round>(f32, 3),
         {f32s({2.5f, -2.5f, 0.49999997f})},
         f32s({3.0f, -3.0f, 0.0f})},
        {"FractIsNegativeForNegative", unary<Fract>(f64, 2), {f64s({-1.25, 1.75})}, f64s({-0.25, 0.75})},
        {"TruncTowardZero", unary<Trunc>(f32, 2), {f32s({-1.5f, 1.5f})}, f32s({-1.0f, 1.0f})},
        {"SqrtOfNegativeIsNaN", unary<Sqrt>(f32, 2), {f32s({-1.0f, 16.0f})}, f32s({nan_f, 4.0f})},
        {"UnaryDeclinesSecondOperand", unary<Exp>(f32, scalar), {f32s({0.0f}), f32s({0.0f})}, {}},

        // Clamp: bounds in either order, NaN bounds bound nothing, a NaN value takes the lower bound.
        {"ClampCrossedBounds",
         element_wise<Clamp>(i32, 2, 3),
         {i32s({15, -3}), i32s({10}), i32s({0})},
         i32s({10, 0})},
        {"ClampNaNBounds",
         element_wise<Clamp>(f32, 4, 3),
         {f32s({0.5f, 3.0f, 3.0f, nan_f}), f32s({nan_f, nan_f, 1.0f, 0.0f}), f32s({1.0f, 1.0f, nan_f, 1.0f})},
         f32s({1.0f, 3.0f, 1.0f, 0.0f})},

        // Comparisons.
        {"ComparisonsWithNaNAreFalse",
         element_wise<GreaterThan>(f32, 2, 2),
         {f32s({nan_f, 1.0f}), f32s({1.0f, nan_f})},
         bools({false, false})},
        {"LessOrEqualWithNaNIsFalse",
         element_wise<LessOrEqual>(f64, 2, 2),
         {f64s({NAN, 1.0}), f64s({1.0})},
         bools({false, true})},
        {"IntegersCompareSigned",
         element_wise<LessThan>(i64, 2, 2),
         {i64s({-1, i64_max}), i64s({1, i64_min})},
         bools({true, false})},
        {"GreaterOrEqual",
         element_wise<GreaterOrEqual>(i32, 3, 2),
         {i32s({1, 2, 3}), i32s({2})},
         bools({false, true, true})},
        {"EqualNaNAndZeros",
         element_wise<Equal>(f32, 2, 2),
         {f32s({nan_f, 0.0f}), f32s({nan_f, -0.0f})},
         bools({false, true})},
        {"NotEqualNaN",
         element_wise<NotEqual>(f32, 2, 2),
         {f32s({nan_f, 0.0f}), f32s({nan_f, -0.0f})},
         bools({true, false})},
        {"EqualOfOneOperandHolds", element_wise<Equal>(i32, 2, 1), {i32s({4, 5})}, bools({true, true})},
        {"NotEqualOfOneOperandFails", element_wise<NotEqual>(i32, 2, 1), {i32s({4})}, bools({false, false})},
        {"EqualOfNothingHolds", element_wise<Equal>(f64, scalar, 0), {}, bools({true})},
        {"EqualComparesWithFirst",
         element_wise<Equal>(i32, 2, 3),
         {i32s({1, 2}), i32s({1}), i32s({1, 3})},
         bools({true, false})},
        {"NotEqualFindsAnyDifference",
         element_wise<NotEqual>(i32, 2, 3),
         {i32s({1, 2}), i32s({1}), i32s({1, 2})},
         bools({false, true})},
        {"LessThanDeclinesThirdOperand",
         element_wise<LessThan>(i32, scalar, 3),
         {i32s({1}), i32s({2}), i32s({3})},
         {}},

        // Logic over Bool and F32 truth values.
        {"AllOfF32Truth",
         element_wise<All>(boolean, 3, 1),
         {f32s({nan_f, -0.0f, 2.0f})},
         bools({true, false, true})},
        {"AnyOfBools",
         element_wise<Any>(boolean, 2, 2),
         {bools({false, true}), bools({false})},
         bools({false, true})},
        {"NoneOfBools",
         element_wise<None>(boolean, 2, 2),
         {bools({false, true}), bools({false})},
         bools({true, false})},
        {"AllOfNothingHolds", element_wise<All>(boolean, 2, 0), {}, bools({true, true})},
        {"AnyOfNothingFails", element_wise<Any>(boolean, 2, 0), {}, bools({false, false})},
        {"NoneOfNothingHolds", element_wise<None>(boolean, 2, 0), {}, bools({true, true})},
        {"AllDeclinesI32", element_wise<All>(boolean, scalar, 1), {i32s({1})}, {}},
        {"AnyDeclinesMixedTypes", element_wise<Any>(boolean, scalar, 2), {bools({true}), f32s({1.0f})}, {}},
        {"NotOfF32", Operator(Not{Timing::uniform}), {f32s({nan_f})}, bools({false})},
        {"NotOfNegativeZero", Operator(Not{Timing::uniform}), {f32s({-0.0f})}, bools({true})},
        {"NotOfBool", Operator(Not{Timing::uniform}), {bools({true})}, bools({false})},
        {"NotDeclinesTwoValues", Operator(Not{Timing::uniform}), {bools({true, false})}, {}},
        {"NotDeclinesNoOperand", Operator(Not{Timing::uniform}), {}, {}},

        // HashFloatUniform: golden values of the SplitMix64 finaliser chain.
        {"HashWithInputs", hash(0x1234, -1.0f, 1.0f, 2), {i64s({5}), i64s({-1})}, f32s({0x1.f5dc6p-2f})},
        {"HashWithoutInputs", hash(7, 2.0f, 10.0f, 0), {}, f32s({0x1.4ab8cp+1f})},
        {"HashOfZeroSeedIsLow", hash(0, 2.5f, 7.0f, 0), {}, f32s({2.5f})},
        {"HashOfEqualBoundsIsLow", hash(99, 3.0f, 3.0f, 1), {i64s({5})}, f32s({3.0f})},
        {"HashDeclinesTwoElements", hash(1, 0.0f, 1.0f, 1), {i64s({5, 6})}, {}},
        {"HashDeclinesI32", hash(1, 0.0f, 1.0f, 1), {i32s({5})}, {}},
        {"HashDeclinesOtherCount", hash(1, 0.0f, 1.0f, 2), {i64s({5})}, {}},

        // Merge.
        {"MergeJoins", Operator(Merge{2, Timing::uniform, i32}), {i32s({1}), i32s({2})}, i32s({1, 2})},
        {"MergeJoinsUnits",
         Operator(Merge{2, Timing::uniform, PrimitiveType::unit}),
         {ElementVec::unit(1), ElementVec::unit(1)},
         ElementVec::unit(2)},
        {"MergeDeclinesMixedTypes", Operator(Merge{2, Timing::uniform, i32}), {i32s({1}), f32s({2})}, {}},
        {"MergeDeclinesTwoElements", Operator(Merge{2, Timing::uniform, i32}), {i32s({1, 2}), i32s({3})}, {}},
        {"MergeDeclinesNothing", Operator(Merge{scalar, Timing::uniform, i32}), {}, {}},

        // Channel.
        {"ChannelPicksIndex", channel(1, 3), {i32s({10, 20, 30})}, i32s({20})},
        {"ChannelOfOneValue", channel(5, 3), {i32s({7})}, i32s({7})},
        {"ChannelDeclinesIndexPastEnd", channel(5, 3), {i32s({10, 20, 30})}, {}},
        {"ChannelDeclinesUndeclaredWidth", channel(1, scalar), {i32s({10, 20, 30})}, {}},
        {"ChannelDeclinesOtherWidth", channel(1, 4), {i32s({10, 20, 30})}, {}},
        {"ChannelOfUnit", channel(2, 3), {ElementVec::unit(3)}, ElementVec::unit(1)},
        {"ChannelDeclinesTwoOperands", channel(0, scalar), {i32s({1}), i32s({1})}, {}},

        // SpliceAt: the after value wherever the before value cannot show.
        {"SpliceAtFrameZero", splice_at(f32, scalar), {f32s({1.0f}), f32s({2.0f}), i32s({0})}, f32s({2.0f})},
        {"SpliceAtNegativeFrame",
         splice_at(f32, scalar),
         {f32s({1.0f}), f32s({2.0f}), i32s({-5})},
         f32s({2.0f})},
        {"SpliceAtLaterFrameDeclines", splice_at(f32, scalar), {f32s({1.0f}), f32s({2.0f}), i32s({3})}, {}},
        {"SpliceAtLaterFrameOfSameValue",
         splice_at(f32, scalar),
         {f32s({2.0f}), f32s({2.0f}), i32s({3})},
         f32s({2.0f})},
        {"SpliceAtSignedZerosDiffer", splice_at(f32, scalar), {f32s({0.0f}), f32s({-0.0f}), i32s({1})}, {}},
        {"SpliceAtEqualNaNBits",
         splice_at(f32, scalar),
         {f32s({nan_f}), f32s({nan_f}), i32s({1})},
         f32s({nan_f})},
        {"SpliceAtDeclinesF32Frame", splice_at(f32, scalar), {f32s({1.0f}), f32s({2.0f}), f32s({0.0f})}, {}},
        {"SpliceAtPerLaneFrames",
         splice_at(i64, 2),
         {i64s({1, 5}), i64s({2, 5}), i32s({0, 3})},
         i64s({2, 5})},
        {"SpliceAtDeclinesShortLane", splice_at(i64, 3), {i64s({1, 5}), i64s({2}), i32s({0})}, {}},
        {"SpliceAtDeclinesNoChannels", splice_at(i64, 0), {i64s({1}), i64s({2}), i32s({0})}, {}},
        {"SpliceAtDeclinesTwoOperands", splice_at(i64, scalar), {i64s({1}), i64s({2})}, {}},

        // Latch: the operand unchanged when the run would write it.
        {"LatchOfEqualStreamOperands",
         latch(f32, 2, Timing::stream),
         {f32s({1.0f, 2.0f}), f32s({1.0f, 2.0f})},
         f32s({1.0f, 2.0f})},
        {"LatchOfSignedZerosKeepsValue",
         latch(f32, scalar, Timing::stream),
         {f32s({0.0f}), f32s({-0.0f})},
         f32s({0.0f})},
        {"LatchDeclinesNaN", latch(f32, scalar, Timing::stream), {f32s({nan_f}), f32s({nan_f})}, {}},
        {"LatchDeclinesOtherInitial", latch(i32, scalar, Timing::stream), {i32s({1}), i32s({2})}, {}},
        {"LatchDeclinesMissingInitial", latch(i32, scalar, Timing::stream), {i32s({1})}, {}},
        {"LatchOfUniformValue", latch(i64, 2, Timing::uniform), {i64s({3, 4})}, i64s({3, 4})},
        {"LatchDeclinesOneValueForMoreChannels", latch(i64, 3, Timing::uniform), {i64s({3})}, {}},
        {"LatchDeclinesLongerValue", latch(i64, scalar, Timing::uniform), {i64s({3, 4})}, {}},

        // DbToAmp.
        {"DbToAmpOfTwenty", Operator(DbToAmp{}), {f32s({20.0f})}, f32s({10.0f})},
        {"DbToAmpOfZero", Operator(DbToAmp{}), {f32s({0.0f})}, f32s({1.0f})},
        {"DbToAmpOfNegativeInfinity", Operator(DbToAmp{}), {f32s({-inf_f})}, f32s({0.0f})},
        {"DbToAmpDeclinesTwoElements", Operator(DbToAmp{}), {f32s({20.0f, 0.0f})}, {}},
        {"DbToAmpDeclinesF64", Operator(DbToAmp{}), {f64s({20.0})}, {}},
    };
}

// Each row becomes a test of its own, so one wrong fold does not hide the rows after it.
class FoldTable : public testing::TestWithParam<Case>
{
};

TEST_P(FoldTable, FoldsOrDeclines)
{
    const Case& c = GetParam();
    std::optional<std::vector<ElementVec>> folded = c.op.try_fold(c.operands);
    // A row without an expected value passes only if nothing was folded; a wrong fold is printed
    // in full.
    if (!c.expected)
    {
        EXPECT_FALSE(folded.has_value()) << describe(folded);
        return;
    }
    // Fatal, like the next check, because the lines below read the first folded vector.
    ASSERT_TRUE(folded.has_value());
    // The kinds in the table have one output, and a fold returns one constant per output.
    ASSERT_EQ(folded->size(), 1u);
    // The comparison ignores NaN payloads, so it is looser than the bitwise one made against a
    // real run in the differential tests. It does still check the element type and the length.
    EXPECT_TRUE(same_constant(*c.expected, folded->front()))
        << "expected " << describe(*c.expected) << ", got " << describe(folded->front());
    // What const_fold demands of every fold.
    EXPECT_EQ(folded->front().size(), declared_channels(c.op));
}

// ValuesIn copies the rows out of the temporary vector, so the table need not outlive this
// statement.
INSTANTIATE_TEST_SUITE_P(Kinds, FoldTable, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

// The product is rounded to F32 before the cosine, so a quarter turn is not exactly π/2.
TEST(Fold, CosOfQuarterTurnIsTinyNotZero)
{
    // The angle is given in turns, so 0.25 stands for a quarter of 2π radians.
    Operator op = unary<tarnel::ops::Cos>(PrimitiveType::f32, std::nullopt);
    std::optional<std::vector<ElementVec>> folded = op.try_fold({f32s({0.25f})});
    ASSERT_TRUE(folded.has_value());
    float value = folded->front().elements<float>()[0];
    // The nearest f32 to π/2 lies about 4.4e-8 above it, so the cosine comes out near -4.4e-8. An
    // exact zero would mean that the angle had been treated in some other way than the run treats
    // it.
    EXPECT_NE(value, 0.0f);
    // The absolute value is needed because the result is negative, and a plain upper bound would
    // accept any negative number.
    EXPECT_LT(std::fabs(value), 1e-6f);
}

// Calls each operator with several operand lists, since a single list could be refused merely for
// its count or type.
TEST(Fold, KindsThatNeverFoldDecline)
{
    using namespace tarnel::ops;
    // Constant is among them although it carries its own value: try_fold gives nothing for it even
    // with an empty operand list. The kinds built with empty braces use their default settings.
    const Operator never[] = {
        Operator(Constant{tarnel::data_type::Scalar::i32(1)}),
        Operator(Split{2, Timing::uniform, PrimitiveType::i32}),
        Operator(RandomBool{}),
        Operator(Rms{std::nullopt, PrimitiveType::f32}),
        Operator(Peak{std::nullopt, PrimitiveType::f32}),
        Operator(Filter{}),
        Operator(Pan{}),
        Operator(Position{}),
        Operator(Distortion{}),
    };
    for (const Operator& op : never)
    {
        // The same four checks run for each operator, so the name in the trace is what tells which
        // one failed.
        SCOPED_TRACE(std::string(op.name()));
        // With no operands, a kind that treats an empty list as foldable, as Add does, would be
        // caught here.
        EXPECT_FALSE(op.try_fold({}).has_value());
        EXPECT_FALSE(op.try_fold({f32s({1.0f})}).has_value());
        // One operand of two elements matches the declared width of Split, so that kind cannot
        // decline on account of a wrong shape alone.
        EXPECT_FALSE(op.try_fold({i32s({1, 2})}).has_value());
        EXPECT_FALSE(op.try_fold({f32s({1.0f}), f32s({0.5f})}).has_value());
    }
}

// Passes a one-element operand beside a full one with n of 3, the two lengths that are accepted
// together.
TEST(CollectConstants, TakesOperandsOfOneOrNElements)
{
    Operands operands;
    operands.push_back(f32s({1.0f}));
    operands.push_back(f32s({2.0f, 3.0f, 4.0f}));
    std::optional<tarnel::standard::Collected<float>> collected =
        tarnel::standard::collect_constants_f32(std::move(operands), 3);
    ASSERT_TRUE(collected.has_value());
    ASSERT_EQ(collected->size(), 2u);
    // The first index is the operand and the second the channel. Operand 0 has a single element,
    // which has to answer for channel 2 as well.
    EXPECT_EQ(collected->at(0, 2), 1.0f);
    // Operand 1 has its own element for each channel, so channel 2 reads the third value.
    EXPECT_EQ(collected->at(1, 2), 4.0f);
}

TEST(CollectConstants, DeclinesOtherTypesAndLengths)
{
    // A local table for a handful of length and type rules, looped over inside one test; the
    // fields follow the arguments of the call.
    struct Row
    {
        const char* name;
        Operands operands;
        std::size_t n;
        // Whether collecting should succeed. The collected values themselves are covered by the
        // test above.
        bool collected;
    };
    // The empty rows show the difference between no operands and an operand with no elements. An
    // empty list is accepted for three channels, but an operand of length 0 is neither 1 nor 3 and
    // is refused; for n of 0 its length equals n and it is accepted. The unit operand has a
    // fitting length of 1, so only its type rules it out.
    const Row rows[] = {
        {"empty list", {}, 3, true},
        {"unit operand", {ElementVec::unit(1)}, 1, false},
        {"other element type", {i32s({1}), i64s({1})}, 1, false},
        {"length neither 1 nor n", {i32s({1, 2})}, 3, false},
        {"empty operand", {i32s({})}, 3, false},
        {"empty operand for no channels", {i32s({})}, 0, true},
    };
    for (const Row& row : rows)
    {
        // Names the row in a failure message, since all rows share the one check below.
        SCOPED_TRACE(row.name);
        auto collected = tarnel::standard::collect_constants_i32(row.operands, row.n);
        // Not fatal, so the remaining rows are still checked after a mismatch.
        EXPECT_EQ(collected.has_value(), row.collected);
    }
}

} // namespace std_fold_test
