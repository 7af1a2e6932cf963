// Folding against running: random constants (NaN, ±0.0, ±inf, integer extremes among them) through every
// foldable kind with a run-time processor, the fold compared bit for bit with every frame the processor
// writes over one 64-frame block. Fixed seed, bounded rounds.

#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace std_fold_differential_test
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::ops::AtomType;
using tarnel::ops::ElementWiseSignature;
using tarnel::ops::Operator;
using tarnel::ops::Width;
using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;
using tarnel::run::io::ElementSlice;
using tarnel::run::io::ElementSliceMut;
using tarnel::run::io::StreamDataShape;

// Length of the one block each comparison runs. It sizes the stream inputs and outputs as well as
// the processed range, so these agree only while they all use this constant.
constexpr std::size_t frames = 64;
// Rounds per element type. A kind over four number types thus runs 240 rounds, one over two types
// 120.
constexpr int rounds = 60;

// Values that break careless arithmetic come up often; plain random ones fill the rest.
class ConstantSource
{
public:
    // Every choice of a test draws from this one generator, so adding, removing or reordering a
    // draw changes all later operands of that test.
    explicit ConstantSource(std::uint32_t seed) : random_(seed) {}

    bool coin() { return pick(2) == 0; }
    // Returns an index from 0 to count - 1. The count must be at least 1, since 0 - 1 would wrap
    // to the largest size.
    std::size_t pick(std::size_t count)
    {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    // Draws a special value half the time. The remaining draws differ by type: integers split
    // evenly between the full range and -100 to 100, floats between random bit patterns and plain
    // numbers.
    template <class T> T value()
    {
        if constexpr (std::is_same_v<T, bool>)
            return coin();
        else if constexpr (std::is_integral_v<T>)
        {
            using Limits = std::numeric_limits<T>;
            // The least value and -1 are both listed so that a division can meet the one quotient
            // that does not fit the type, and 0 so that it can meet a zero divisor.
            const T special[] = {Limits::min(), Limits::max(), T(-1), T(0),  T(1),
                                 T(2),          T(-2),         T(7),  T(-7), T(3)};
            if (coin())
                return special[pick(std::size(special))];
            // Full-range values are nearly all huge, so the small range is there to give ordinary
            // quotients, remainders and equal pairs a chance.
            return coin() ? std::uniform_int_distribution<T>(Limits::min(), Limits::max())(random_)
                          : std::uniform_int_distribution<T>(-100, 100)(random_);
        }
        else
        {
            using Limits = std::numeric_limits<T>;
            // For floats min() is the smallest positive normal number, not the most negative one;
            // lowest() supplies that. Both NaN signs and both zeros are listed because the
            // comparison with the run is bitwise.
            const T special[] = {Limits::quiet_NaN(),
                                 -Limits::quiet_NaN(),
                                 T(0.0),
                                 T(-0.0),
                                 Limits::infinity(),
                                 -Limits::infinity(),
                                 T(1),
                                 T(-1),
                                 T(0.5),
                                 T(0.25),
                                 T(2.5),
                                 T(-2.5),
                                 Limits::max(),
                                 Limits::lowest(),
                                 Limits::min(),
                                 Limits::denorm_min()};
            if (coin())
                return special[pick(std::size(special))];
            // Taken in one of eight draws that got past the coin, so about one float in sixteen is
            // a raw bit pattern.
            if (pick(8) == 0)
            {
                using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
                return std::bit_cast<T>(std::uniform_int_distribution<Bits>()(random_)); // NaN payloads too
            }
            return std::uniform_real_distribution<T>(-40, 40)(random_);
        }
    }

    // One value, or n: the two shapes an element-wise operand may have.
    template <class T> ElementVec operand(std::size_t n)
    {
        // With n of 1 the coin is not tossed, so a one-channel operand consumes one random draw
        // fewer than a wider one.
        std::size_t length = (n == 1 || coin()) ? 1 : n;
        std::vector<T> values;
        for (std::size_t i = 0; i < length; ++i)
            values.push_back(value<T>());
        // std::vector<bool> packs its elements into bits and cannot be viewed as a span of bool,
        // so booleans are copied one at a time into a zeroed vector.
        if constexpr (std::is_same_v<T, bool>)
        {
            ElementVec vector = ElementVec::zeroed(PrimitiveType::bool_, length);
            for (std::size_t i = 0; i < length; ++i)
                vector.elements_mut<bool>()[i] = values[i];
            return vector;
        }
        else
            return ElementVec::from_elements(std::span<const T>(values));
    }

    // No width and a width of 1 both mean one channel to the tests, through value_or(1), but they
    // are different declarations for an operator, so both are drawn.
    Width width()
    {
        const Width widths[] = {std::nullopt, 1, 2, 3, 4};
        return widths[pick(std::size(widths))];
    }

private:
    std::mt19937 random_;
};

// Port storage for one stage run. The views point into the stored vectors, and a short vector keeps its
// elements inside itself: a deque leaves them where they are as it grows.
struct Block
{
    std::deque<ElementVec> storage;
    std::vector<DataRef> inputs;
    std::vector<DataMut> outputs;

    // bytes() gives a read-only view, while the slices want a mutable pointer. The cast is applied
    // to vectors held in storage, which are not const objects.
    static void* data_of(ElementVec& vector) { return const_cast<std::byte*>(vector.bytes().data()); }

    // A constant as the run machine hands it to a processor: one uniform value per channel, or a stream
    // holding it in every frame.
    void add_input(const ElementVec& constant, bool stream)
    {
        // A stream repeats the whole constant once per frame: {1, 2, 3} becomes 192 elements, 1,
        // 2, 3, 1, 2, 3 and so on, which is what the interleaved shape below describes.
        storage.push_back(stream ? constant.repeated(frames) : constant);
        ElementVec& stored = storage.back();
        // The slice must be taken from the stored copy and not from the parameter, which may be
        // gone by the time the processor runs.
        ElementSlice values(stored.element_type(), data_of(stored), stored.size());
        inputs.push_back(
            stream ? DataRef::stream(values, StreamDataShape::interleaved(
                                                 static_cast<std::uint16_t>(constant.size()), frames))
                   : DataRef::uniform(values));
    }

    // Output 0, poisoned so that an element the processor leaves alone cannot pass for a result.
    ElementVec& add_output(PrimitiveType type, std::size_t channels, bool stream)
    {
        // Holds channels times 64 elements for a stream and one element per channel for a uniform
        // output.
        storage.push_back(ElementVec::zeroed(type, channels * (stream ? frames : 1)));
        ElementVec& stored = storage.back();
        // Poisoning has to come after the vector is in storage and before the run, since the run
        // writes through the view made below.
        std::memset(data_of(stored), 0xA5, stored.bytes().size());
        ElementSliceMut values(type, data_of(stored), stored.size());
        outputs.push_back(stream ? DataMut::stream(values, StreamDataShape::interleaved(
                                                               static_cast<std::uint16_t>(channels), frames))
                                 : DataMut::uniform(values));
        // The reference stays valid while the block lives, even if more ports are added, because a
        // deque does not move its elements when it grows at the end.
        return stored;
    }
};

// Runs the operator's processor once over the block; every frame of `output` must hold `folded`.
void expect_run_matches(const Operator& op, Block& block, const ElementVec& output, const ElementVec& folded)
{
    tarnel::run::EngineContext engine{frames, 48000.0f};
    tarnel::run::Processor processor = op.processor(tarnel::run::BuildContext{engine});
    std::unique_ptr<tarnel::run::ProcessorState> state;
    // Only processors that declare a state get one. For the others the pointer stays null and is
    // passed to process as null. The state is new for each call, so what is compared is a first
    // run.
    if (processor.state_signature())
        state = tarnel::run::ProcessorState::new_state(processor);
    tarnel::run::Arena arena(1 << 14);
    tarnel::run::RunContext context(arena, 8, 2);
    // Input and output frame ranges are the same, 0 to 64, so nothing is rebased.
    tarnel::run::ProcessorCtx ctx{block.inputs, 0, frames, block.outputs, 0, frames};
    // A fatal assertion leaves only this helper. The loops in the tests therefore ask
    // HasFatalFailure() before they go on.
    ASSERT_TRUE(processor.process(ctx, state.get(), context));

    std::span<const std::byte> expected = folded.bytes();
    std::span<const std::byte> written = output.bytes();
    // The fold holds one frame and the output a whole number of such frames. The callers use at
    // least one channel, so the divisor is not zero.
    ASSERT_EQ(written.size() % expected.size(), 0u);
    // Steps one frame at a time: three i32 channels make a step of 12 bytes and 64 steps, while a
    // uniform output takes a single step. Comparing bytes tells -0.0 from +0.0 and one NaN payload
    // from another.
    for (std::size_t at = 0; at < written.size(); at += expected.size())
        ASSERT_EQ(std::memcmp(written.data() + at, expected.data(), expected.size()), 0)
            << op.name() << " differs from the fold at frame " << at / expected.size()
            << "; channel 0 folded to " << debug_text(*folded.scalar_at(0));
}

// Folds, then runs the same operands; a fold that declines well-formed operands is a fault too.
void check(const Operator& op, std::vector<ElementVec> operands, Block& block, PrimitiveType out_type,
           std::size_t channels, bool stream_output, bool must_fold = true)
{
    // Folding comes first because a declined fold leaves nothing to compare with, and then neither
    // the output nor the run is needed.
    std::optional<std::vector<ElementVec>> folded = op.try_fold(operands);
    if (!folded)
    {
        // When the caller allows a decline, this passes without running the processor, so such a
        // round checks nothing more.
        EXPECT_FALSE(must_fold) << op.name() << " declined well-formed operands";
        return;
    }
    ASSERT_EQ(folded->size(), 1u);
    // The channel count must hold before the comparison, which uses the folded size as its frame
    // step; a fold of the wrong width would otherwise be matched against shifted data.
    ASSERT_EQ(folded->front().size(), channels);
    ElementVec& output = block.add_output(out_type, channels, stream_output);
    expect_run_matches(op, block, output, folded->front());
}

// Element-wise kinds: how many operands, and which element types.
enum class Arity
{
    one,
    two,
    three,
    any,
};

// Names the set of operand element types a kind is run over; column_types turns it into the list.
enum class Column
{
    numbers,
    floats,
    bool_f32,
};

struct KindRow
{
    const char* name;
    // Receives the type of the operands, which is not the type of the result for comparisons and
    // logic.
    Operator (*make)(PrimitiveType element, Width width, std::size_t inputs);
    Arity arity;
    Column column;
    // Makes the test allocate a bool output in place of one of the operand type. It has to agree
    // with what the processor writes.
    bool bool_result;
};

void PrintTo(const KindRow& row, std::ostream* os)
{
    *os << row.name;
}

// Unary kinds are built from a single atom, so the operand count is ignored; the parameter exists
// to fit the signature of KindRow::make.
template <class P> Operator make_unary(PrimitiveType element, Width width, std::size_t)
{
    return Operator(P{AtomType{element, width, Timing::stream}});
}

// Gives every input and the output the same atom; a count of 0 leaves the input list empty.
// Comparisons are built here too, so their bool output buffer follows from bool_result and not
// from this signature.
template <class P> Operator make_element_wise(PrimitiveType element, Width width, std::size_t inputs)
{
    AtomType atom{element, width, Timing::stream};
    return Operator(P{ElementWiseSignature{std::vector<AtomType>(inputs, atom), atom}});
}

// Logic kinds read bool or f32 but declare a bool output, so the input and output atoms are kept
// apart.
template <class P> Operator make_logic(PrimitiveType element, Width width, std::size_t inputs)
{
    AtomType input{element, width, Timing::stream};
    return Operator(P{ElementWiseSignature{std::vector<AtomType>(inputs, input),
                                           AtomType{PrimitiveType::bool_, width, Timing::stream}}});
}

// Not is built from a timing alone and ignores all three arguments. The test matches this by
// giving it no width, hence one channel.
Operator make_not(PrimitiveType, Width, std::size_t)
{
    return Operator(tarnel::ops::Not{Timing::stream});
}

// The names do more than label tests. Each one seeds its kind's random operands, "Add" and "Mul"
// select the NaN exception in may_decline, and "Not" switches off the random width. Renaming a row
// changes the values it is tested with, and for those three also the rules.
const KindRow element_wise_kinds[] = {
    {"Abs", make_unary<tarnel::ops::Abs>, Arity::one, Column::numbers, false},
    {"Negate", make_unary<tarnel::ops::Negate>, Arity::one, Column::numbers, false},
    {"Sqrt", make_unary<tarnel::ops::Sqrt>, Arity::one, Column::floats, false},
    {"Exp", make_unary<tarnel::ops::Exp>, Arity::one, Column::floats, false},
    {"Log", make_unary<tarnel::ops::Log>, Arity::one, Column::floats, false},
    {"Sin", make_unary<tarnel::ops::Sin>, Arity::one, Column::floats, false},
    {"Cos", make_unary<tarnel::ops::Cos>, Arity::one, Column::floats, false},
    {"Tan", make_unary<tarnel::ops::Tan>, Arity::one, Column::floats, false},
    {"Ceil", make_unary<tarnel::ops::Ceil>, Arity::one, Column::floats, false},
    {"Floor", make_unary<tarnel::ops::Floor>, Arity::one, Column::floats, false},
    {"Trunc", make_unary<tarnel::ops::Trunc>, Arity::one, Column::floats, false},
    {"Round", make_unary<tarnel::ops::Round>, Arity::one, Column::floats, false},
    {"Fract", make_unary<tarnel::ops::Fract>, Arity::one, Column::floats, false},
    {"Add", make_element_wise<tarnel::ops::Add>, Arity::any, Column::numbers, false},
    {"Mul", make_element_wise<tarnel::ops::Mul>, Arity::any, Column::numbers, false},
    {"Min", make_element_wise<tarnel::ops::Min>, Arity::any, Column::numbers, false},
    {"Max", make_element_wise<tarnel::ops::Max>, Arity::any, Column::numbers, false},
    {"Sub", make_element_wise<tarnel::ops::Sub>, Arity::two, Column::numbers, false},
    {"Div", make_element_wise<tarnel::ops::Div>, Arity::two, Column::numbers, false},
    {"Remainder", make_element_wise<tarnel::ops::Remainder>, Arity::two, Column::numbers, false},
    {"Modulo", make_element_wise<tarnel::ops::Modulo>, Arity::two, Column::numbers, false},
    {"Pow", make_element_wise<tarnel::ops::Pow>, Arity::two, Column::floats, false},
    {"Atan2", make_element_wise<tarnel::ops::Atan2>, Arity::two, Column::floats, false},
    {"Clamp", make_element_wise<tarnel::ops::Clamp>, Arity::three, Column::numbers, false},
    {"Equal", make_element_wise<tarnel::ops::Equal>, Arity::any, Column::numbers, true},
    {"NotEqual", make_element_wise<tarnel::ops::NotEqual>, Arity::any, Column::numbers, true},
    {"LessThan", make_element_wise<tarnel::ops::LessThan>, Arity::two, Column::numbers, true},
    {"LessOrEqual", make_element_wise<tarnel::ops::LessOrEqual>, Arity::two, Column::numbers, true},
    {"GreaterThan", make_element_wise<tarnel::ops::GreaterThan>, Arity::two, Column::numbers, true},
    {"GreaterOrEqual", make_element_wise<tarnel::ops::GreaterOrEqual>, Arity::two, Column::numbers, true},
    {"All", make_logic<tarnel::ops::All>, Arity::any, Column::bool_f32, true},
    {"Any", make_logic<tarnel::ops::Any>, Arity::any, Column::bool_f32, true},
    {"None", make_logic<tarnel::ops::None>, Arity::any, Column::bool_f32, true},
    {"Not", make_not, Arity::one, Column::bool_f32, true},
};

std::vector<PrimitiveType> column_types(Column column)
{
    switch (column)
    {
    case Column::numbers:
        return {PrimitiveType::i32, PrimitiveType::i64, PrimitiveType::f32, PrimitiveType::f64};
    case Column::floats:
        return {PrimitiveType::f32, PrimitiveType::f64};
    case Column::bool_f32:
        break;
    }
    // Reached for the logic kinds, whose case leaves the switch by break. Both types serve as
    // truth values there.
    return {PrimitiveType::bool_, PrimitiveType::f32};
}

// Draws from the source only for the variadic kinds, so fixed arities leave the random sequence
// untouched.
std::size_t operand_count(Arity arity, ConstantSource& source)
{
    switch (arity)
    {
    case Arity::one:
        return 1;
    case Arity::two:
        return 2;
    case Arity::three:
        return 3;
    case Arity::any:
        break;
    }
    // Zero is a possible result and is wanted: the variadic kinds must fold to a value with no
    // operand at all.
    return source.pick(5);
}

// Turns a run-time element type into the matching template call. Whatever is not listed ends up as
// double, so a new type needs its own case before it is added to a type list.
ElementVec random_operand(PrimitiveType type, ConstantSource& source, std::size_t n)
{
    switch (type)
    {
    case PrimitiveType::bool_:
        return source.operand<bool>(n);
    case PrimitiveType::i32:
        return source.operand<std::int32_t>(n);
    case PrimitiveType::i64:
        return source.operand<std::int64_t>(n);
    case PrimitiveType::f32:
        return source.operand<float>(n);
    default:
        break;
    }
    return source.operand<double>(n);
}

// Whether folding the operands in order with `step` (in T, as the fold rounds) meets a NaN with a NaN in
// some channel; the running NaN may come from inf - inf or 0 * inf too. One value stands for every channel.
template <class T, class Step>
bool meets_two_nans(const std::vector<ElementVec>& operands, std::size_t channels, Step step)
{
    // A one-element operand answers for every channel with element 0, the same spreading the
    // operator applies.
    auto value = [](const ElementVec& operand, std::size_t channel)
    { return operand.elements<T>()[operand.size() == 1 ? 0 : channel]; };
    // The empty check protects the read of operands[0] below; with no operands no NaN can meet
    // another.
    for (std::size_t channel = 0; channel < channels && !operands.empty(); ++channel)
    {
        T running = value(operands[0], channel);
        for (std::size_t k = 1; k < operands.size(); ++k)
        {
            const T next = value(operands[k], channel);
            // A value differs from itself only when it is NaN. For the sum of inf, -inf and NaN,
            // the first step makes the running value NaN, and the next operand then meets it, so
            // the result is true.
            if (running != running && next != next)
                return true;
            running = step(running, next);
        }
    }
    return false;
}

// Add and Mul decline where two NaNs meet: which one the run returns depends on the compiled instruction.
bool may_decline(const KindRow& kind, PrimitiveType type, const std::vector<ElementVec>& operands,
                 std::size_t channels)
{
    const std::string_view name = kind.name;
    if (name != "Add" && name != "Mul")
        return false;
    const bool add = name == "Add";
    // The arguments keep the type of the operands, so f32 sums are rounded to f32 at each step; a
    // wider intermediate could miss an overflow to infinity and the NaN that follows from it.
    auto step = [add](auto a, auto b) { return add ? a + b : a * b; };
    if (type == PrimitiveType::f32)
        return meets_two_nans<float>(operands, channels, step);
    if (type == PrimitiveType::f64)
        return meets_two_nans<double>(operands, channels, step);
    // Integers have no NaN, so Add and Mul must fold them.
    return false;
}

class FoldDifferential : public testing::TestWithParam<KindRow>
{
};

TEST_P(FoldDifferential, FoldEqualsEveryFrameOfTheRun)
{
    const KindRow& kind = GetParam();
    std::uint32_t seed = 2166136261u; // FNV-1a of the kind's name: a fixed seed per kind
    // Unsigned arithmetic wraps modulo 2^32, so the seed is the same on every platform. The cast
    // keeps a plain char that is signed from spreading its sign bit into the hash.
    for (const char* c = kind.name; *c; ++c)
        seed = (seed ^ static_cast<unsigned char>(*c)) * 16777619u;
    ConstantSource source(seed);
    for (PrimitiveType type : column_types(kind.column))
        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE(std::string(debug_text(type)) + " round " + std::to_string(round));
            bool is_not = std::string(kind.name) == "Not";
            // The width is chosen before the operands because it fixes how many elements each may
            // have: 1 or n.
            Width width = is_not ? std::nullopt : source.width();
            std::size_t n = width.value_or(1);
            std::size_t count = operand_count(kind.arity, source);
            Block block;
            std::vector<ElementVec> operands;
            for (std::size_t k = 0; k < count; ++k)
            {
                operands.push_back(random_operand(type, source, n));
                // A one-value operand may come as a uniform value; n values fill the block's frames.
                bool stream = operands.back().size() != 1 || (n == 1 && source.coin());
                block.add_input(operands.back(), stream);
            }
            Operator op = kind.make(type, width, count);
            // This must be computed before the next statement, which moves the operands away.
            const bool must_fold = !may_decline(kind, type, operands, n);
            check(op, std::move(operands), block, kind.bool_result ? PrimitiveType::bool_ : type, n, true,
                  must_fold);
            // Stops at the first failing round, so the trace names one type and round and later
            // rounds do not pile on more failures.
            if (HasFatalFailure())
                return;
        }
}

INSTANTIATE_TEST_SUITE_P(ElementWise, FoldDifferential, testing::ValuesIn(element_wise_kinds),
                         [](const testing::TestParamInfo<KindRow>& info)
                         { return std::string(info.param.name); });

// Routing and state kinds carry values along without arithmetic, so bool is tested beside the
// number types.
const PrimitiveType stored_types[] = {PrimitiveType::bool_, PrimitiveType::i32, PrimitiveType::i64,
                                      PrimitiveType::f32, PrimitiveType::f64};

// Merge takes one single-value operand per output channel, so the operand count is the width: a
// width of 3 gives three operands and a three-channel output, and no width gives one of each.
TEST(FoldDifferentialRouting, MergeEqualsRun)
{
    ConstantSource source(71);
    for (PrimitiveType type : stored_types)
        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE(std::string(debug_text(type)) + " round " + std::to_string(round));
            Width width = source.width();
            std::size_t n = width.value_or(1);
            Block block;
            std::vector<ElementVec> operands;
            for (std::size_t k = 0; k < n; ++k)
            {
                operands.push_back(random_operand(type, source, 1));
                block.add_input(operands.back(), source.coin());
            }
            check(Operator(tarnel::ops::Merge{width, Timing::stream, type}), std::move(operands), block, type,
                  n, true);
            if (HasFatalFailure())
                return;
        }
}

TEST(FoldDifferentialRouting, ChannelEqualsRun)
{
    ConstantSource source(72);
    for (PrimitiveType type : stored_types)
        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE(std::string(debug_text(type)) + " round " + std::to_string(round));
            Width width = source.width();
            std::size_t n = width.value_or(1);
            // The index is below n, so the rounds here stay with channels that exist and the fold
            // has no cause to decline.
            std::uint64_t index = source.pick(n);
            ElementVec operand = random_operand(type, source, n);
            Block block;
            // One value stands for every channel: the run sees it spread over the declared width.
            block.add_input(operand.size() == 1 ? operand.broadcast(n) : operand, source.coin());
            // The fold gets the operand as drawn, possibly one value, while the block holds it
            // spread out. Both must give the same single channel.
            check(Operator(tarnel::ops::Channel{index, width, Timing::stream, type}), {operand}, block, type,
                  1, true);
            if (HasFatalFailure())
                return;
        }
}

TEST(FoldDifferentialRouting, SpliceAtEqualsRunWhereItFolds)
{
    ConstantSource source(73);
    // Chosen around the block's edges: frame 63 is its last, and 64 and 100 lie beyond it. The two
    // extremes are there to expose overflow in offset arithmetic.
    const std::int32_t splice_frames[] = {std::numeric_limits<std::int32_t>::min(), -5, 0, 1, 3, 63, 64, 100,
                                          std::numeric_limits<std::int32_t>::max()};
    int folds = 0;
    for (PrimitiveType type : stored_types)
        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE(std::string(debug_text(type)) + " round " + std::to_string(round));
            Width width = source.width();
            std::size_t n = width.value_or(1);
            // Splice frames per lane need a declared width, so without one a single frame serves
            // the only channel.
            bool per_lane = width.has_value() && source.coin();
            ElementVec before = random_operand(type, source, n);
            // Equal halves half the time, so that later splice frames fold too.
            ElementVec after = source.coin() ? before : random_operand(type, source, n);
            std::vector<std::int32_t> frame_values;
            // Draws n splice frames when they are per lane and one otherwise, so the frame operand
            // has the length the operator was built for.
            for (std::size_t i = 0; i < (per_lane ? n : 1); ++i)
                frame_values.push_back(splice_frames[source.pick(std::size(splice_frames))]);
            ElementVec frame = ElementVec::from_elements(std::span<const std::int32_t>(frame_values));
            Block block;
            // An operand of several values always becomes a stream; only a single value may also
            // arrive as uniform. The same holds for the after half below.
            block.add_input(before, before.size() != 1 || source.coin());
            block.add_input(after, after.size() != 1 || source.coin());
            block.add_input(frame, false);
            Operator op(tarnel::ops::SpliceAt{type, width, Timing::stream, Timing::stream, per_lane});
            std::optional<std::vector<ElementVec>> folded = op.try_fold({before, after, frame});
            // The fold is tried here only to be counted. check folds the same operands again and
            // compares the result with the run.
            folds += folded.has_value();
            // Declining is allowed, because a splice frame above 0 with unequal halves has no
            // constant result.
            check(op, {before, after, frame}, block, type, n, true, false);
            if (HasFatalFailure())
                return;
        }
    // There are 300 rounds over the five types and more than 60 of them must fold; without this
    // bound a fold that always declined would pass.
    EXPECT_GT(folds, rounds); // most rounds fold, so the comparison above ran
}

TEST(FoldDifferentialState, LatchEqualsFirstRun)
{
    ConstantSource source(74);
    for (PrimitiveType type : stored_types)
        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE(std::string(debug_text(type)) + " round " + std::to_string(round));
            Width width = source.width();
            std::size_t n = width.value_or(1);
            bool stream = source.coin();
            ElementVec value = random_operand(type, source, n);
            // A single value is spread to the full width first, because a wider latch would store
            // it in channel 0 alone and leave no constant to fold.
            if (value.size() != n)
                value = value.broadcast(n);
            Block block;
            block.add_input(value, stream);
            std::vector<ElementVec> operands{value};
            // A stream latch takes a second operand, its initial value. It is given the same
            // constant, as a uniform input, so that the latched value is the same in every frame.
            if (stream)
            {
                block.add_input(value, false);
                operands.push_back(value);
            }
            // NaN is not equal to itself, so a value and its own copy as the initial operand no
            // longer count as equal once a channel holds NaN.
            bool has_nan = false;
            for (std::size_t i = 0; i < value.size(); ++i)
            {
                tarnel::data_type::Scalar element = *value.scalar_at(i);
                has_nan = has_nan || (type == PrimitiveType::f32 && std::isnan(element.as_f32())) ||
                          (type == PrimitiveType::f64 && std::isnan(element.as_f64()));
            }
            Operator op(tarnel::ops::Latch{width, stream ? Timing::stream : Timing::uniform, type});
            // Equal stream operands fold unless a NaN makes them unequal.
            check(op, std::move(operands), block, type, n, false, !(stream && has_nan));
            if (HasFatalFailure())
                return;
        }
}

// Why a one-value operand does not fold for a wider Latch: the run latches it into channel 0 only.
TEST(FoldDifferentialState, LatchOfOneValueForWiderLatchLeavesOtherChannelsZero)
{
    Operator op(tarnel::ops::Latch{3, Timing::uniform, PrimitiveType::i32});
    ElementVec value = ElementVec::from_elements({std::int32_t{9}});
    EXPECT_FALSE(op.try_fold({value}).has_value());
    Block block;
    block.add_input(value, false);
    // The output is filled with poison bytes, so the zeros expected in channels 1 and 2 must have
    // been written by the run.
    ElementVec& output = block.add_output(PrimitiveType::i32, 3, false);
    // Called directly and not through check, since there is no fold here: the expected frame is
    // spelled out by hand.
    expect_run_matches(op, block, output, ElementVec::from_elements({std::int32_t{9}, 0, 0}));
}

TEST(FoldDifferentialSource, HashFloatUniformEqualsRun)
{
    ConstantSource source(75);
    // There is no loop over types here, so the round count is raised to 240 instead.
    for (int round = 0; round < 4 * rounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::uint64_t inputs = source.pick(4);
        // The bounds come from the full set of special floats, so they may be NaN, infinite, equal
        // or in the wrong order, and the fold still has to match the run.
        float low = source.value<float>();
        float high = source.value<float>();
        Block block;
        std::vector<ElementVec> operands;
        for (std::uint64_t k = 0; k < inputs; ++k)
        {
            operands.push_back(random_operand(PrimitiveType::i64, source, 1));
            block.add_input(operands.back(), source.coin());
        }
        // A negative draw converts modulo 2^64 to a large unsigned seed, so seeds with high bits
        // set come up too.
        std::uint64_t seed = source.value<std::int64_t>();
        // The output is an f32 stream of one channel, so one hash value must fill all 64 frames,
        // even when the inputs arrive as streams.
        check(Operator(tarnel::ops::HashFloatUniform{seed, low, high, inputs}), std::move(operands), block,
              PrimitiveType::f32, 1, true);
        if (HasFatalFailure())
            return;
    }
}

} // namespace std_fold_differential_test
