// Identity and absorber simplification: which declared constants each option setting allows, and how
// the kept operand reaches an output of another port type.

#include "tarnel/src/mir/opt/absorber.h"
#include "tarnel/src/mir/opt/identity.h"

#include "tarnel/tests/mir/opt/mir_builder.h"

#include <limits>

namespace tarnel::mir::opt::test
{
namespace mir_opt_simplify_test
{

// Builds a function holding a single Apply, runs one pass over it and compares the printed text
// before and after. Each row supplies a builder, the options and the expected instruction, and the
// flag picks Identity or Absorber. An empty expectation asks for zero reported changes and
// identical text; any other asks for exactly one change and that instruction on a line of its own.
// The expected texts name values by number, so they depend on one_apply creating the input before
// the result.
struct SimplifyCase
{
    const char* name;
    // Called inside the test body, so each test gets its own function to modify.
    std::function<MirFunction()> before;
    SimplifyOptions options;
    // True runs Identity, which keeps an operand; false runs Absorber, which leaves a constant.
    bool identity;      // which pass
    const char* result; // the printed instruction after the pass, or "" when unchanged
};

constexpr SimplifyOptions strict{};
constexpr SimplifyOptions finite{true, false};
constexpr SimplifyOptions unsigned_zero{false, true};
constexpr SimplifyOptions both{true, true};

// One application of op to the operands, an absent operand standing for the function's input x.
MirFunction one_apply(ops::Operator op, ops::AtomType x_type, std::vector<std::optional<Operand>> operands)
{
    FunctionBuilder f({op.output_port(0)});
    // The input is created even if no operand uses it, so x is %0 and the result %1 in every row.
    const ValueId x = f.input(x_type);
    const ValueId result = f.value(op.output_port(0));
    std::vector<Operand> list;
    // Several absent operands all become the same x, as in the row that multiplies x by itself.
    for (std::optional<Operand>& operand : operands)
        list.push_back(operand ? std::move(*operand) : val(x));
    f.define(f.blocks(1)[0], {}, {apply(std::move(op), std::move(list), {result})}, Return{{val(result)}});
    return f.finish();
}

template <class P>
std::function<MirFunction()> binary(ops::AtomType type, std::optional<Operand> a, std::optional<Operand> b)
{
    // Captures copies, since the closure outlives this call and is stored in the table.
    return [=] { return one_apply(uniform_op<P>(type), type, {a, b}); };
}

// Shorthand for the absent operand; it must stay above the table, which reads it during its own
// initialisation.
const std::optional<Operand> x = std::nullopt;
const float inf = std::numeric_limits<float>::infinity();

// Float rows turn on special values: -0.0 + 0.0 gives +0.0, so dropping the zero needs the
// signed-zero option. Multiplying by 0.0 needs both options, because infinity * 0.0 is NaN and
// -1.0 * 0.0 is -0.0.
const SimplifyCase cases[] = {
    {"AddI32Zero", binary<ops::Add>(i32_uniform, x, i32(0)), strict, true, "%1: i32 uniform = copy %0"},
    {"AddF32ZeroNeedsIgnoredSignedZero", binary<ops::Add>(f32_uniform, x, f32(0)), finite, true, ""},
    {"AddF32ZeroWithIgnoredSignedZero", binary<ops::Add>(f32_uniform, x, f32(0)), unsigned_zero, true,
     "%1: f32 uniform = copy %0"},
    {"NegativeZeroIsNoAddIdentity", binary<ops::Add>(f32_uniform, x, f32(-0.0f)), both, true, ""},
    {"MulByOne", binary<ops::Mul>(f64_uniform, constant({1.0}), x), strict, true,
     "%1: f64 uniform = copy %0"},
    {"SubFromZeroIsWrongInput", binary<ops::Sub>(i32_uniform, i32(0), x), both, true, ""},
    {"DivByOne", binary<ops::Div>(i64_uniform, x, constant({std::int64_t{1}})), strict, true,
     "%1: i64 uniform = copy %0"},
    {"MinInfinityNeedsFinite", binary<ops::Min>(f32_uniform, x, f32(inf)), unsigned_zero, true, ""},
    {"MinInfinityAssumingFinite", binary<ops::Min>(f32_uniform, x, f32(inf)), finite, true,
     "%1: f32 uniform = copy %0"},
    {"MixedChannelsAreNoIdentity",
     binary<ops::Mul>(atom(PrimitiveType::i32, Timing::uniform, 2), x,
                      constant({std::int32_t{1}, std::int32_t{0}})),
     both, true, ""},
    {"AddOfTwoZerosKeepsNothing", binary<ops::Add>(i32_uniform, i32(0), i32(0)), strict, true, ""},
    {"AddThreeWithTwoZeros",
     [] {
         // Dropping both zeros leaves x alone, so the three-operand Add becomes a copy.
         return one_apply(uniform_op<ops::Add>(i32_uniform, 3), i32_uniform, {i32(0), x, i32(0)});
     },
     strict, true, "%1: i32 uniform = copy %0"},
    {"AddThreeWithOneZero",
     [] {
         // Dropping the zero would still leave two operands, and there is no single one to copy.
         return one_apply(uniform_op<ops::Add>(i32_uniform, 3), i32_uniform, {i32(0), x, x});
     },
     strict, true, ""},
    {"UniformIntoWideUniformSplats",
     []
     {
         return one_apply(
             element_wise<ops::Add>({i32_uniform, i32_uniform}, atom(PrimitiveType::i32, Timing::uniform, 2)),
             i32_uniform, {x, i32(0)});
     },
     strict, true, "%1: i32<2> uniform = splat %0 x2"},
    {"UniformIntoStreamOfSameWidth",
     []
     {
         return one_apply(
             element_wise<ops::Add>({i32_uniform, i32_uniform}, atom(PrimitiveType::i32, Timing::stream)),
             i32_uniform, {x, i32(0)});
     },
     strict, true, "%1: i32 stream = to_stream %0"},
    {"UniformIntoStreamOfOtherWidthStays",
     []
     {
         // Reaching this output would take both a widening and a change of timing, so the Apply
         // stays.
         return one_apply(
             element_wise<ops::Add>({i32_uniform, i32_uniform}, atom(PrimitiveType::i32, Timing::stream, 2)),
             i32_uniform, {x, i32(0)});
     },
     strict, true, ""},
    {"MulByZeroI32", binary<ops::Mul>(i32_uniform, x, i32(0)), strict, false,
     "%1: i32 uniform = copy const i32 [0] uniform"},
    {"MulByZeroF32NeedsBothOptions", binary<ops::Mul>(f32_uniform, x, f32(0)), finite, false, ""},
    {"MulByZeroF32WithBothOptions", binary<ops::Mul>(f32_stream, x, f32(0, Timing::stream)), both, false,
     "%1: f32 stream = copy const f32 [0.0] stream"},
    {"MinNegativeInfinity", binary<ops::Min>(f32_uniform, x, f32(-inf)), strict, false,
     "%1: f32 uniform = copy const f32 [-inf] uniform"},
    {"DivZeroByValue", binary<ops::Div>(i32_uniform, i32(0), x), strict, false,
     "%1: i32 uniform = copy const i32 [0] uniform"},
    {"DivByZeroI32", binary<ops::Div>(i32_uniform, x, i32(0)), strict, false,
     "%1: i32 uniform = copy const i32 [0] uniform"},
    {"AllWithFalseSpreadsOverWidth",
     []
     {
         const ops::AtomType wide = atom(PrimitiveType::bool_, Timing::uniform, 2);
         // One absorbing operand among three is enough, and both of its elements must be false to
         // cover the width of 2.
         return one_apply(uniform_op<ops::All>(wide, 3), wide, {x, constant({false, false}), x});
     },
     strict, false, "%1: bool<2> uniform = copy const bool [false, false] uniform"},
    {"EventOutputStays",
     []
     {
         const ops::AtomType event = atom(PrimitiveType::i32, Timing::event);
         // An integer zero absorbs even under strict options, so the event timing is what holds
         // this rewrite back.
         return one_apply(uniform_op<ops::Mul>(event), event, {x, i32(0)});
     },
     both, false, ""},
    {"NothingToAbsorb", binary<ops::Mul>(i32_uniform, x, x), both, false, ""},
};

class SimplifyTable : public ::testing::TestWithParam<SimplifyCase>
{
};

TEST_P(SimplifyTable, RewritesOnlyWhatTheOptionsAllow)
{
    const SimplifyCase& row = GetParam();
    MirFunction function = row.before();
    // Printed first because the pass changes the function in place.
    const std::string before = print_function(function);
    const std::uint64_t changes =
        row.identity ? Identity(row.options).run(function) : Absorber(row.options).run(function);
    const std::string after = print_function(function);
    if (std::string_view(row.result).empty())
    {
        EXPECT_EQ(changes, 0u);
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(changes, 1u);
    // The indent and the newline pin the end of the line, so a longer instruction that merely
    // starts with the expected text does not match.
    EXPECT_NE(after.find(std::string("  ") + row.result + "\n"), std::string::npos) << after;
}

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SimplifyTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<SimplifyCase>& info) { return info.param.name; });

} // namespace mir_opt_simplify_test
} // namespace tarnel::mir::opt::test
