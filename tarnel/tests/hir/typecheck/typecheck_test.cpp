// Tests of the type checker: one table of HIR fragments against the TypeError each must produce (or none),
// the data of the errors whose position matters, and the type table's entries.

#include "tarnel/src/hir/typecheck/typecheck.h"

#include "tarnel/src/hir/builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

namespace tarnel::hir::typecheck
{
namespace hir_typecheck_typecheck_test
{

using P = PrimitiveType;

Ty scalar(P element, Timing timing = Timing::uniform)
{
    return Ty::scalar(element, timing);
}

Ty wide(P element, std::uint16_t width, Timing timing = Timing::uniform)
{
    return Ty::atom_type(Atom{element, width}, timing);
}

// Takes only the shapes of its arguments and drops their timings: pair(f32s, f32s) without a third
// argument is a uniform tuple. Pass the timing explicitly when a stream or event tuple is wanted.
Ty pair(Ty a, Ty b, Timing timing = Timing::uniform)
{
    return Ty::tuple({a.shape, b.shape}, timing);
}

// These constants must stay above the case table. Both are set up at run time in the order they
// stand in the file, and the table copies the types while it is being built.
const Ty f32u = scalar(P::f32);
const Ty f32s = scalar(P::f32, Timing::stream);
const Ty i32u = scalar(P::i32);
const Ty i32s = scalar(P::i32, Timing::stream);
const Ty boolu = scalar(P::bool_);
const Ty unitu = scalar(P::unit);

// The width is left absent, so a port matches only operands that are compatible with a single
// element of no stated width.
ops::AtomType port(P element, Timing timing)
{
    return ops::AtomType{element, std::nullopt, timing};
}

// Add over two F32 streams.
ops::Operator add_f32_stream()
{
    const ops::AtomType a = port(P::f32, Timing::stream);
    return ops::Operator(ops::Add{ops::ElementWiseSignature{{a, a}, a}});
}

// Not over a uniform Bool: a full expression yielding a condition.
ops::Operator not_uniform()
{
    return ops::Operator(ops::Not{Timing::uniform});
}

constexpr FunctionId stream_fn(1);    // (f32 stream) -> (f32 stream)
constexpr FunctionId unit_fn(2);      // () -> (unit uniform)
constexpr FunctionId two_out_fn(3);   // () -> (f32 uniform, i32 uniform)
constexpr FunctionId tuple_out_fn(4); // ((i32, bool) uniform) -> ((f32, f32) uniform)
constexpr ParamId gain_param(1);      // f32
constexpr ParamId index_param(2);     // i32

// The parameters of the module the hand-made context stands for.
const tarnel::hir::ParamTable& module_parameters()
{
    // The table is a static because the context keeps only its address; a local one would be gone
    // by the time the checker reads it.
    static const tarnel::hir::ParamTable parameters{{gain_param, Scalar::f32(0.5f)},
                                                    {index_param, Scalar::i32(0)}};
    return parameters;
}

// Builds a fresh context by hand on each call, holding only signatures. Ids outside the four
// functions, such as 99, are therefore unknown to the checker.
ModuleContext module_context()
{
    ModuleContext context;
    context.functions[stream_fn] = {{f32s}, {f32s}};
    context.functions[unit_fn] = {{}, {unitu}};
    context.functions[two_out_fn] = {{}, {f32u, i32u}};
    context.functions[tuple_out_fn] = {{pair(i32u, boolu)}, {pair(f32u, f32u)}};
    context.params = &module_parameters();
    return context;
}

// The types the table holds for `id`, as a list; a failure and no types when it holds none.
std::vector<Ty> recorded(const TypeTable& table, ExprId id)
{
    // The outer optional tells an expression that was never recorded from one that was recorded
    // with some list of types.
    const std::optional<std::span<const Ty>> types = table.find(id);
    if (!types)
    {
        ADD_FAILURE() << "no types recorded for " << id;
        return {};
    }
    // Copies the types out of the span, so the result does not depend on the table's storage
    // staying where it is.
    return {types->begin(), types->end()};
}

// A fragment under construction: a builder with shorthands for the expressions the cases use.
class Fragment
{
public:
    explicit Fragment(std::vector<Ty> outputs) : builder_("fragment", std::move(outputs)) {}

    // Each parameter gets its own name, p0, p1 and so on. The result is an expression that can be
    // used at once as an operand.
    ExprId param(Ty ty) { return builder_.add_param(std::move(ty), "p" + std::to_string(next_++)); }
    // Adding an expression does not place it in the body; it is checked only if a statement, a
    // block or the function's outputs reach it.
    ExprId e(Expr expr) { return builder_.push_expr(std::move(expr)); }
    void s(Stmt stmt) { builder_.push_stmt(std::move(stmt)); }
    HirBuilder& builder() { return builder_; }

    // A literal of one element. It fits a slot with an absent width, and it may stand where a
    // stream operand is wanted.
    ExprId f32(float x) { return e(Literal{ElementVec::from_elements({x})}); }
    ExprId i32(std::int32_t x) { return e(Literal{ElementVec::from_elements({x})}); }
    ExprId boolean(bool x) { return e(Literal{ElementVec::from_elements({x})}); }
    ExprId f32s_lit(std::initializer_list<float> xs) { return e(Literal{ElementVec::from_elements(xs)}); }

    // Moves the builder out, so the fragment must not be used afterwards; make all expressions
    // first and call this last.
    HirFunction done(std::vector<ExprId> values) { return std::move(builder_).finish(std::move(values)); }

private:
    HirBuilder builder_;
    // Serves only to number the parameter names and is unrelated to expression or variable ids.
    int next_ = 0;
};

struct Case
{
    // Also becomes the name of the generated test, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    // Builds the function anew on each call, which lets a later test run the same case again and
    // look at the error's data.
    std::function<HirFunction()> make;
    const char* expected; // the TypeError variant, or "" for a fragment that must pass
};

// Returns a single-output fragment yielding `build(fragment)`.
template <class Build> std::function<HirFunction()> value(Ty output, Build build)
{
    // Captures by value, because the closure is kept in the table long after the arguments of this
    // call are gone.
    return [output, build]
    {
        Fragment f({output});
        // The expression is made before done() runs, as done() gives the builder away.
        const ExprId v = build(f);
        return f.done({v});
    };
}

// Returns a fragment whose body holds the statements `build` pushes and yields Unit.
template <class Build> std::function<HirFunction()> body(Build build)
{
    return [build]
    {
        Fragment f({unitu});
        build(f);
        // An empty value list counts as one Unit value, which is what the single output asks for,
        // so any error comes from the statements.
        return f.done({});
    };
}

// Returns a fragment with these outputs, each yielding the one expression `build` makes.
template <class Build> std::function<HirFunction()> shared(std::vector<Ty> outputs, Build build)
{
    return [outputs, build]
    {
        Fragment f(outputs);
        const ExprId v = build(f);
        // The same expression id is repeated once per output. With outputs f32 and i32, one
        // literal is checked first as an f32 and then as an i32.
        return f.done(std::vector<ExprId>(outputs.size(), v));
    };
}

// A block with no statements, for branches that only hand on expressions made earlier.
HirBlock yields(std::vector<ExprId> values)
{
    return HirBlock{{}, std::move(values)};
}

// Takes the pattern first so that a case reads like a switch, and swaps the pair into the field
// order of SwitchArm. Arm order is kept, since errors name an arm by its position.
std::vector<SwitchArm> arms(std::initializer_list<std::pair<Scalar, HirBlock>> list)
{
    std::vector<SwitchArm> out;
    for (const auto& [pattern, block] : list)
        out.push_back(SwitchArm{block, pattern});
    return out;
}

// Without a segment this is a plain call. The callee need not exist in the context, which is how
// the unknown-function cases are made.
Call call(FunctionId callee, std::vector<ExprId> args, std::optional<CallSegment> segment = std::nullopt)
{
    return Call{std::move(args), std::move(segment), {}, callee, std::nullopt};
}

// A row passes when the checker returns exactly the named variant, or no error for an empty name.
// Every TypeError variant must appear in at least one row, so a new variant needs a new row here.
// Each fragment should contain one fault, or rely on purpose on which of two is found first.
const Case cases[] = {
    // Unknown references.
    {"UnknownVariable", value(f32u, [](Fragment& f) { return f.e(Var{VarId(9)}); }), "UnknownVariable"},
    {"UnknownMemory", value(i32u, [](Fragment& f) { return f.e(Load{MemoryId(3)}); }), "UnknownMemory"},
    {"UnknownFunction", value(f32s, [](Fragment& f) { return f.e(call(FunctionId(99), {})); }), "UnknownFunction"},
    {"UnknownExpr", value(f32u, [](Fragment&) { return ExprId(50); }), "UnknownExpr"},
    {"IfConditionApplyIsComplex",
     value(f32u,
           [](Fragment& f) {
               const ExprId b = f.param(boolu);
               // The operator does yield a uniform bool, so the type is right; an if just does not
               // take an Apply directly as its condition, while the while loop in the next case
               // does.
               const ExprId cond = f.e(Apply{{b}, not_uniform(), StateKey(0)});
               return f.e(If{yields({f.f32(1)}), yields({f.f32(2)}), cond});
           }),
     "ComplexOperand"},
    {"WhileConditionMayBeApply", body([](Fragment& f) {
         const ExprId b = f.param(boolu);
         // The same condition is accepted here.
         f.s(While{f.e(Apply{{b}, not_uniform(), StateKey(0)}), HirBlock{}});
     }),
     ""},

    // Counts.
    {"LetWithoutVariables", body([](Fragment& f) { f.s(Let{f.f32(1), {}}); }), "LetCountMismatch"},
    {"EmptyBlockWhereTwoExpected", [] { return Fragment({f32u, f32u}).done({}); }, "BlockValueCountMismatch"},
    {"EmptyBlockWhereF32Expected", [] { return Fragment({f32u}).done({}); }, "BlockYieldsUnit"},
    {"EmptyBlockWhereUnitExpected", [] { return Fragment({scalar(P::unit, Timing::stream)}).done({}); }, ""},
    {"IfBranchesDiffer",
     value(f32u,
           [](Fragment& f) {
               // The branches yield two values and one, while one is wanted. The disagreement
               // between the branches is reported before either is compared with the slot.
               return f.e(If{yields({f.f32(1), f.f32(2)}), yields({f.f32(3)}), f.boolean(true)});
           }),
     "IfBranchCountMismatch"},
    {"IfYieldsTwoForOne",
     value(f32u,
           [](Fragment& f) {
               // Here the branches agree on two values, so the only thing left to report is that
               // the slot wants one.
               return f.e(If{yields({f.f32(1), f.f32(2)}), yields({f.f32(3), f.f32(4)}), f.boolean(true)});
           }),
     "IfCountMismatch"},
    {"SwitchArmCount",
     value(f32u,
           [](Fragment& f) {
               // The default yields the single value wanted and only the arm has two, which keeps
               // this apart from the next case, where the default is at fault.
               return f.e(Switch{arms({{Scalar::i32(1), yields({f.f32(1), f.f32(2)})}}), yields({f.f32(3)}), f.i32(0)});
           }),
     "SwitchArmCountMismatch"},
    {"SwitchDefaultCount",
     value(f32u,
           [](Fragment& f) {
               return f.e(Switch{arms({{Scalar::i32(1), yields({f.f32(1)})}}), yields({f.f32(2), f.f32(3)}), f.i32(0)});
           }),
     "SwitchDefaultCountMismatch"},
    {"LiteralBoundToTwoVariables", body([](Fragment& f) {
         // A literal has exactly one value and cannot be spread over two variables, even when each
         // variable alone would accept it.
         f.builder().let_many(f.builder().body_stmts(), {{f32u, "a"}, {f32u, "b"}}, f.f32(1));
     }),
     "ValueCountMismatch"},

    // Apply.
    {"ApplyArgumentCount", value(f32s, [](Fragment& f) { return f.e(Apply{{f.param(f32s)}, add_f32_stream(), StateKey(0)}); }),
     "ApplyArgumentCountMismatch"},
    {"ApplyInputType",
     value(f32s, [](Fragment& f) { return f.e(Apply{{f.param(f32s), f.param(i32u)}, add_f32_stream(), StateKey(0)}); }),
     "ApplyInputMismatch"},
    {"ApplyBoundToTwoVariables", body([](Fragment& f) {
         // Add has one output, so binding its result to two variables fails on the count although
         // both have the right type.
         const ExprId sum = f.e(Apply{{f.param(f32s), f.param(f32s)}, add_f32_stream(), StateKey(0)});
         f.builder().let_many(f.builder().body_stmts(), {{f32s, "a"}, {f32s, "b"}}, sum);
     }),
     "ApplyOutputCountMismatch"},
    {"ApplyOutputTiming",
     value(f32u, [](Fragment& f) { return f.e(Apply{{f.param(f32s), f.param(f32s)}, add_f32_stream(), StateKey(0)}); }),
     "ApplyOutputMismatch"},
    {"ApplyWithLiteralInStreamSlot",
     value(f32s, [](Fragment& f) { return f.e(Apply{{f.param(f32s), f.f32(2)}, add_f32_stream(), StateKey(0)}); }),
     ""},
    {"ApplyTupleVariableInput",
     value(f32s,
           [](Fragment& f) {
               // The operand count is right, two for two. A tuple variable is not spread into
               // operands; its members have to be projected one by one, as a later case does.
               return f.e(Apply{{f.param(pair(f32s, f32s, Timing::stream)), f.param(f32s)}, add_f32_stream(),
                                StateKey(0)});
           }),
     "TupleVariableAsOperand"},

    // Call.
    {"EvalOfUnitCall", body([](Fragment& f) { f.s(Eval{f.e(call(unit_fn, {}))}); }), ""},
    {"EvalOfTwoOutputCall", body([](Fragment& f) { f.s(Eval{f.e(call(two_out_fn, {}))}); }),
     "CallOutputCountMismatch"},
    {"CallArgumentCount", value(f32s, [](Fragment& f) { return f.e(call(stream_fn, {})); }),
     "CallArgumentCountMismatch"},
    {"CallArgumentType", value(f32s, [](Fragment& f) { return f.e(call(stream_fn, {f.param(f32u)})); }),
     "CallArgumentMismatch"},
    {"CallOutputType", value(f32u, [](Fragment& f) { return f.e(call(stream_fn, {f.param(f32s)})); }),
     "CallOutputMismatch"},
    {"CallTupleArgumentMustBeAPlace",
     value(pair(f32u, f32u), [](Fragment& f) { return f.e(call(tuple_out_fn, {f.e(Tuple{{f.i32(1), f.boolean(true)}})})); }),
     "ComplexOperand"},
    {"CallTupleArgumentAndOutput",
     value(pair(f32u, f32u), [](Fragment& f) { return f.e(call(tuple_out_fn, {f.param(pair(i32u, boolu))})); }), ""},
    {"SegmentOffsetLiteralElement",
     value(f32s,
           [](Fragment& f) {
               // A wrong literal as a bound is reported as a literal error, while a wrong variable
               // in the same role gives the bound error of the next case.
               return f.e(call(stream_fn, {f.param(f32s)}, CallSegment{{std::nullopt}, f.f32(0), f.i32(4)}));
           }),
     "LiteralElementMismatch"},
    {"SegmentLengthVariableType",
     value(f32s,
           [](Fragment& f) {
               // The offset is valid, so the checker reaches the length. Its element is right and
               // only the stream timing is wrong, since both bounds must be uniform.
               return f.e(call(stream_fn, {f.param(f32s)}, CallSegment{{std::nullopt}, f.i32(0), f.param(i32s)}));
           }),
     "SegmentBoundMismatch"},
    {"SegmentInitCount",
     value(f32s,
           [](Fragment& f) { return f.e(call(stream_fn, {f.param(f32s)}, CallSegment{{}, f.i32(0), f.i32(4)})); }),
     "OutputInitCountMismatch"},
    {"SegmentInitType",
     value(f32s,
           [](Fragment& f) {
               // The argument is made on its own line, so that it is pushed before the initial
               // value whatever order the call's arguments are evaluated in.
               const ExprId arg = f.param(f32s);
               return f.e(call(stream_fn, {arg}, CallSegment{{f.param(i32s)}, f.i32(0), f.e(SegmentLength{})}));
           }),
     "OutputInitMismatch"},
    {"SegmentedCall",
     value(f32s,
           [](Fragment& f) {
               const ExprId arg = f.param(f32s);
               // A segmented call carries one initial value per output of the callee: here one
               // output, so one entry, with the same type as that output. The length may be the
               // segment length itself.
               return f.e(call(stream_fn, {arg}, CallSegment{{arg}, f.i32(0), f.e(SegmentLength{})}));
           }),
     ""},
    {"SegmentedCallWithTupleOutput",
     value(pair(f32u, f32u),
           [](Fragment& f) {
               // The bounds are valid and the count of initial values matches; the call is refused
               // only because the callee returns a tuple.
               return f.e(call(tuple_out_fn, {f.param(pair(i32u, boolu))}, CallSegment{{std::nullopt}, f.i32(0), f.i32(1)}));
           }),
     "SegmentTupleOutput"},

    // ToStream, Splat, reductions.
    {"ToStreamIntoUniform", value(f32u, [](Fragment& f) { return f.e(ToStream{f.f32(1)}); }), "ToStreamNotStream"},
    {"ToStreamOfStream", value(f32s, [](Fragment& f) { return f.e(ToStream{f.param(f32s)}); }), "ToStreamValueMismatch"},
    {"ToStreamOfParameter", value(f32s, [](Fragment& f) { return f.e(ToStream{f.e(Param{gain_param})}); }), ""},
    {"SplatIntoStream", value(wide(P::f32, 4, Timing::stream), [](Fragment& f) { return f.e(Splat{f.f32(1), 4}); }),
     "SplatNotUniform"},
    {"SplatOneLane", value(wide(P::f32, 1), [](Fragment& f) { return f.e(Splat{f.f32(1), 1}); }), "SplatTooFewLanes"},
    {"SplatIntoAbsentWidth", value(f32u, [](Fragment& f) { return f.e(Splat{f.f32(1), 4}); }), "SplatWidthMismatch"},
    {"SplatFourLanes", value(wide(P::f32, 4), [](Fragment& f) { return f.e(Splat{f.f32(1), 4}); }), ""},
    {"SplatOfOtherElement", value(wide(P::f32, 4), [](Fragment& f) { return f.e(Splat{f.param(i32u), 4}); }),
     "SplatValueMismatch"},
    {"ReduceIntoStream", value(f32s, [](Fragment& f) { return f.e(ReduceFirst{f.param(f32s), f.f32(0)}); }),
     "ReduceNotUniform"},
    {"ReduceOfUniform", value(f32u, [](Fragment& f) { return f.e(ReduceLast{f.param(f32u), f.f32(0)}); }),
     "ReduceSourceMismatch"},
    {"ReduceFallbackStream", value(f32u, [](Fragment& f) { return f.e(ReduceFirst{f.param(f32s), f.param(f32s)}); }),
     "ReduceFallbackMismatch"},
    {"ReduceAtIntoStream",
     value(f32s, [](Fragment& f) { return f.e(ReduceAt{f.param(f32s), f.i32(0), f.f32(0)}); }), "ReduceAtNotUniform"},
    {"ReduceAtOfUniform",
     value(f32u, [](Fragment& f) { return f.e(ReduceAt{f.param(f32u), f.i32(0), f.f32(0)}); }),
     "ReduceAtSourceMismatch"},
    {"ReduceAtF32Index",
     value(f32u, [](Fragment& f) { return f.e(ReduceAt{f.param(f32s), f.param(f32u), f.f32(0)}); }),
     "ReduceAtIndexMismatch"},
    {"ReduceAtStreamFallback",
     value(f32u, [](Fragment& f) { return f.e(ReduceAt{f.param(f32s), f.i32(0), f.param(f32s)}); }),
     "ReduceAtFallbackMismatch"},
    {"ReduceAtTwoChannels",
     value(wide(P::f32, 2),
           [](Fragment& f) {
               // All three operands have two lanes: the stream, the index and the literal fallback
               // with two elements. The index is given per lane and not once for all.
               return f.e(ReduceAt{f.param(wide(P::f32, 2, Timing::stream)), f.param(wide(P::i32, 2)),
                                   f.f32s_lit({0, 0})});
           }),
     ""},

    // FindFirst.
    {"FindFirstIntoStream", value(i32s, [](Fragment& f) { return f.e(FindFirst{f.param(f32s), f.f32(1)}); }),
     "FindFirstNotUniform"},
    {"FindFirstIntoF32", value(f32u, [](Fragment& f) { return f.e(FindFirst{f.param(f32s), f.f32(1)}); }),
     "FindFirstNotI32"},
    {"FindFirstOfUniform", value(i32u, [](Fragment& f) { return f.e(FindFirst{f.param(f32u), f.f32(1)}); }),
     "FindFirstSourceMismatch"},
    {"FindFirstStreamComparand",
     value(i32u, [](Fragment& f) { return f.e(FindFirst{f.param(f32s), f.param(f32s)}); }),
     "FindFirstComparandMismatch"},
    {"FindFirstOfStream", value(i32u, [](Fragment& f) { return f.e(FindFirst{f.param(f32s), f.f32(1)}); }), ""},
    {"FindFirstOfApply",
     value(i32u,
           [](Fragment& f) {
               // The same Add would be fine as a value of its own; as the source of a search it
               // must first be bound to a variable.
               const ExprId sum = f.e(Apply{{f.param(f32s), f.param(f32s)}, add_f32_stream(), StateKey(0)});
               return f.e(FindFirst{sum, f.f32(1)});
           }),
     "ComplexOperand"},

    // Cast.
    {"CastToSameType", value(f32u, [](Fragment& f) { return f.e(Cast{Atom{P::f32, std::nullopt}, f.param(f32u)}); }),
     "CastToSameType"},
    {"CastFromUnit",
     value(f32u, [](Fragment& f) { return f.e(Cast{Atom{P::f32, std::nullopt}, f.e(Literal{ElementVec::unit(1)})}); }),
     "CastNotAllowed"},
    {"CastChangesWidth",
     value(i32u, [](Fragment& f) { return f.e(Cast{Atom{P::i32, std::nullopt}, f.param(wide(P::f32, 2))}); }),
     "CastWidthMismatch"},
    {"CastF32ToBool", value(boolu, [](Fragment& f) { return f.e(Cast{Atom{P::bool_, std::nullopt}, f.param(f32u)}); }),
     "CastToBool"},
    {"CastBoolToI32", value(i32u, [](Fragment& f) { return f.e(Cast{Atom{P::i32, std::nullopt}, f.param(boolu)}); }),
     ""},
    {"CastAbsentToWidthOne",
     value(wide(P::f32, 1), [](Fragment& f) { return f.e(Cast{Atom{P::f32, 1}, f.param(f32u)}); }), ""},
    {"CastKeepsStreamTiming",
     value(i32s, [](Fragment& f) { return f.e(Cast{Atom{P::i32, std::nullopt}, f.param(f32s)}); }), ""},
    {"CastResultType",
     value(scalar(P::i64), [](Fragment& f) { return f.e(Cast{Atom{P::i32, std::nullopt}, f.param(f32u)}); }),
     "CastResultMismatch"},
    {"CastChangesTiming",
     value(i32u, [](Fragment& f) { return f.e(Cast{Atom{P::i32, std::nullopt}, f.param(f32s)}); }),
     "CastValueMismatch"},
    {"CastOfHugeLiteral",
     value(wide(P::i32, 1),
           [](Fragment& f) {
               // A width is held in 16 bits, so 65535 is the largest. With 65536 elements the
               // count must be refused before it is narrowed, where it would wrap to 0.
               return f.e(Cast{Atom{P::i32, 1}, f.e(Literal{ElementVec::zeroed(P::f32, 65536)})});
           }),
     "LiteralTooWide"},

    // Literals and leaf values.
    {"LiteralElement", value(f32u, [](Fragment& f) { return f.i32(1); }), "LiteralElementMismatch"},
    {"ThreeElementsIntoAbsentWidth", value(f32u, [](Fragment& f) { return f.f32s_lit({1, 2, 3}); }),
     "LiteralWidthMismatch"},
    {"ThreeElementsIntoWidthThree", value(wide(P::f32, 3), [](Fragment& f) { return f.f32s_lit({1, 2, 3}); }), ""},
    {"LiteralInEventSlot", value(wide(P::f32, 3, Timing::event), [](Fragment& f) { return f.f32s_lit({1, 2, 3}); }),
     "NotInEventSlot"},
    {"SegmentLengthIntoF32", value(f32u, [](Fragment& f) { return f.e(SegmentLength{}); }), "SegmentLengthMismatch"},
    {"SegmentLengthIntoStream", value(i32s, [](Fragment& f) { return f.e(SegmentLength{}); }), "UniformOnlyInStream"},
    {"SampleRateIntoI32", value(i32u, [](Fragment& f) { return f.e(SampleRate{}); }), "SampleRateMismatch"},
    {"SampleRateAsStream", value(f32s, [](Fragment& f) { return f.e(SampleRate{}); }), ""},
    {"ParameterIntoEvent", value(scalar(P::f32, Timing::event), [](Fragment& f) { return f.e(Param{gain_param}); }),
     "UniformOnlyInEvent"},
    {"UndeclaredParameter", value(f32u, [](Fragment& f) { return f.e(Param{ParamId(77)}); }), "UndeclaredParameter"},
    {"ParameterElement", value(i32u, [](Fragment& f) { return f.e(Param{gain_param}); }), "ParameterMismatch"},
    {"ParameterWidthOne", value(wide(P::i32, 1), [](Fragment& f) { return f.e(Param{index_param}); }), ""},
    {"VariableType", value(f32u, [](Fragment& f) { return f.param(f32s); }), "VariableMismatch"},

    // One leaf expression met again in a slot of another type: having passed against the first type, it is
    // checked afresh against the second.
    {"SharedLiteralIntoAnotherElement", shared({f32u, i32u}, [](Fragment& f) { return f.f32(1); }),
     "LiteralElementMismatch"},
    {"SharedLiteralIntoEventSlot", shared({f32u, scalar(P::f32, Timing::event)}, [](Fragment& f) { return f.f32(1); }),
     "NotInEventSlot"},
    {"SharedLiteralIntoTheSameType", shared({f32u, f32u}, [](Fragment& f) { return f.f32(1); }), ""},
    {"SharedVariableIntoAnotherTiming", shared({f32s, f32u}, [](Fragment& f) { return f.param(f32s); }),
     "VariableMismatch"},
    {"SharedSampleRateIntoI32", shared({f32u, i32u}, [](Fragment& f) { return f.e(SampleRate{}); }),
     "SampleRateMismatch"},
    {"SharedParameterIntoStream", shared({f32u, f32s}, [](Fragment& f) { return f.e(Param{gain_param}); }),
     "UniformOnlyInStream"},
    {"SharedEmptyEventIntoAnotherWidth",
     shared({wide(P::f32, 2, Timing::event), wide(P::f32, 3, Timing::event)},
            [](Fragment& f) { return f.e(EmptyEvent{wide(P::f32, 2, Timing::event)}); }),
     "EmptyEventMismatch"},
    {"SharedLiteralIntoTwoValues",
     body([](Fragment& f) {
         // The literal first passes as an f32, then is bound to two variables at once. Having
         // passed before must not let it skip the count check.
         const ExprId one = f.f32(1);
         f.builder().let_in_body(f32u, one, "a");
         f.builder().let_many(f.builder().body_stmts(), {{f32u, std::nullopt}, {i32u, std::nullopt}}, one);
     }),
     "ValueCountMismatch"},
    {"OperandLiteralIntoAnotherElement", [] {
         Fragment f({f32s, i32u});
         const ExprId one = f.f32(1);
         // The literal is checked first as the uniform f32 operand of ToStream and then as the i32
         // output, where it must fail.
         return f.done({f.e(ToStream{one}), one});
     },
     "LiteralElementMismatch"},

    // Events.
    {"StreamPayload", body([](Fragment& f) { f.s(EmitEvent{f.i32(0), f.param(f32s), {}}); }), "PayloadNotUniform"},
    {"EmptyEventPayload",
     body([](Fragment& f) { f.s(EmitEvent{f.i32(0), f.e(EmptyEvent{scalar(P::f32, Timing::event)}), {}}); }),
     "PayloadNotUniform"},
    {"UniformPayload", body([](Fragment& f) { f.s(EmitEvent{f.param(i32u), f.param(wide(P::f32, 2)), {}}); }), ""},
    {"ApplyPayload", body([](Fragment& f) {
         // The payload's type would be a valid uniform bool, but an operator's result cannot be
         // used as a payload without being bound first.
         f.s(EmitEvent{f.i32(0), f.e(Apply{{f.param(boolu)}, not_uniform(), StateKey(0)}), {}});
     }),
     "ComplexOperand"},
    {"F32Offset", body([](Fragment& f) { f.s(EmitEvent{f.param(f32u), std::nullopt, {}}); }), "EmitOffsetMismatch"},
    {"EmptyEventOfUniformType", value(f32u, [](Fragment& f) { return f.e(EmptyEvent{f32u}); }), "NotAnEventType"},
    {"EmptyEventOfOtherType",
     value(scalar(P::i32, Timing::event), [](Fragment& f) { return f.e(EmptyEvent{scalar(P::f32, Timing::event)}); }),
     "EmptyEventMismatch"},
    {"StructuredEmptyEvent",
     value(Ty::structured_event({Atom{P::i32, std::nullopt}, Atom{P::f32, 2}}),
           [](Fragment& f) { return f.e(EmptyEvent{Ty::structured_event({Atom{P::i32, std::nullopt}, Atom{P::f32, 2}})}); }),
     ""},
    {"ZeroWidthAtomEvent", value(wide(P::f32, 0, Timing::event), [](Fragment& f) { return f.param(wide(P::f32, 0, Timing::event)); }),
     "ZeroWidthEvent"},
    {"ZeroLaneField",
     [] {
         Fragment f({unitu});
         // Nothing reads this parameter, yet the case must fail: parameter types are checked even
         // when unused.
         f.param(Ty::structured_event({Atom{P::f32, std::nullopt}, Atom{P::i32, 0}}));
         return f.done({});
     },
     "ZeroLaneEventField"},
    // A variable that is no parameter is not checked where it is declared, only where a value of its type is
    // checked.
    {"ZeroWidthEventLet",
     body([](Fragment& f) {
         const Ty ty = wide(P::f32, 0, Timing::event);
         // Declaring the mutable variable does not trigger the check; copying it into a second
         // variable does, as that checks a value of the zero-width type.
         f.builder().let_in_body(ty, f.builder().read(f.builder().declare_mutable("m", ty)), "copy");
     }),
     "ZeroWidthEvent"},
    {"ZeroLaneFieldLet",
     body([](Fragment& f) {
         // The first field is valid, so the check has to look past it to find the field with no
         // lanes.
         const Ty ty = Ty::structured_event({Atom{P::f32, std::nullopt}, Atom{P::i32, 0}});
         f.builder().let_in_body(ty, f.builder().read(f.builder().declare_mutable("m", ty)), "copy");
     }),
     "ZeroLaneEventField"},
    {"NestedEventField",
     [] {
         Fragment f({unitu});
         // Event fields must be atoms. The second member here is itself a tuple, which Ty::tuple
         // accepts and only the checker refuses.
         f.param(Ty::tuple({TyShape(Atom{P::f32, std::nullopt}), pair(i32u, i32u).shape}, Timing::event));
         return f.done({});
     },
     "NestedEventField"},
    {"ProjectionOutOfEvent",
     value(f32u,
           [](Fragment& f) {
               // The index and the element would both be right for an ordinary tuple; fields of an
               // event cannot be projected at all.
               return f.e(Project{0, f.param(Ty::structured_event({Atom{P::f32, std::nullopt}, Atom{P::i32, std::nullopt}}))});
           }),
     "ProjectEventField"},
    {"TupleIntoEvent", body([](Fragment& f) {
         // A tuple expression cannot build an event value, even when its single element matches
         // the event's only field.
         f.builder().let_in_body(Ty::structured_event({Atom{P::f32, std::nullopt}}), f.e(Tuple{{f.f32(1)}}), "e");
     }),
     "TupleWhereEventExpected"},

    // Memories.
    {"LoadIntoStream", value(i32s, [](Fragment& f) { return f.e(Load{f.builder().add_index_memory(0, "i")}); }),
     "LoadMismatch"},
    {"StoreOtherElement", body([](Fragment& f) { f.s(Store{f.builder().add_index_memory(0, "i"), f.param(f32u)}); }),
     "StoreValueMismatch"},
    {"StoreAndLoad", body([](Fragment& f) {
         const MemoryId flag = f.builder().add_flag_memory("flag");
         // The loaded type matches the memory. The store is refused because its value is a Load
         // and not a place or a literal.
         f.s(Store{flag, f.e(Load{flag})});
     }),
     "ComplexOperand"},
    {"LoadStreamMemory",
     [] {
         Fragment f({f32s});
         const ExprId load = f.e(Load{MemoryId(0)});
         HirFunction function = f.done({load});
         // The memory is added to the finished function, so that it can have a stream type. Id 0
         // names the first entry and is resolved when the checker runs, by which time the entry
         // exists.
         function.memories.push_back(Memory{{ElementVec::from_elements({0.0f})}, "m", f32s});
         return function;
     },
     "MemoryNotUniform"},
    {"StoreTupleMemoryFromVariable",
     [] {
         Fragment f({unitu});
         // Stores a whole tuple from a variable, which is allowed even though a tuple variable
         // cannot be an operand of an Apply.
         f.s(Store{MemoryId(0), f.param(pair(f32u, i32u))});
         HirFunction function = f.done({});
         // A tuple memory holds one initial value per leaf, f32 then i32, in leaf order.
         function.memories.push_back(Memory{{ElementVec::from_elements({0.0f}), ElementVec::from_elements({std::int32_t{0}})},
                                            "m", pair(f32u, i32u)});
         return function;
     },
     ""},

    // Control flow.
    {"I32Condition",
     value(f32u, [](Fragment& f) { return f.e(If{yields({f.f32(1)}), yields({f.f32(2)}), f.param(i32u)}); }),
     "ConditionMismatch"},
    {"F32Scrutinee",
     value(f32u, [](Fragment& f) { return f.e(Switch{{}, yields({f.f32(1)}), f.param(f32u)}); }), "ScrutineeMismatch"},
    {"I64Pattern",
     value(f32u,
           [](Fragment& f) { return f.e(Switch{arms({{Scalar::i64(1), yields({f.f32(1)})}}), yields({f.f32(2)}), f.i32(0)}); }),
     "PatternNotI32"},
    {"DuplicatePattern",
     value(f32u,
           [](Fragment& f) {
               // Both arms are valid by themselves; the second repeats 3, and the error will name
               // that arm, at position 1.
               return f.e(Switch{arms({{Scalar::i32(3), yields({f.f32(1)})}, {Scalar::i32(3), yields({f.f32(2)})}}),
                                 yields({f.f32(3)}), f.i32(0)});
           }),
     "DuplicatePattern"},
    {"SwitchOverParameter",
     value(f32u,
           [](Fragment& f) {
               // A parameter may be the scrutinee directly, and patterns need only differ from
               // each other, not start at zero.
               return f.e(Switch{arms({{Scalar::i32(3), yields({f.f32(1)})}, {Scalar::i32(4), yields({f.f32(2)})}}),
                                 yields({f.f32(3)}), f.e(Param{index_param})});
           }),
     ""},
    {"AssignToLetVariable", body([](Fragment& f) {
         const ExprId x = f.builder().let_in_body(f32u, f.f32(1), "x");
         // let_in_body returns an expression that reads the new variable, so the variable's id has
         // to be taken out of that expression.
         f.s(Assign{f.builder().exprs()[x.index()].as<Var>()->var, f.f32(2)});
     }),
     "AssignToImmutable"},
    {"AssignInLoop", body([](Fragment& f) {
         // Declared mutable, which is what separates this case from the one before it; assignment
         // is allowed both outside and inside the loop.
         const VarId acc = f.builder().declare_mutable("loop_acc_out0", f32u);
         f.s(Assign{acc, f.f32(0)});
         HirBlock loop;
         loop.stmts.push_back(Assign{acc, f.e(Var{acc})});
         // The block is copied into the statement, so it must be filled before this line.
         f.s(While{f.boolean(false), loop});
     }),
     ""},
    {"WhileBodyWithValues", body([](Fragment& f) { f.s(While{f.boolean(true), yields({f.f32(1)})}); }),
     "WhileBodyYieldsValues"},
    {"IfWithTwoValues", body([](Fragment& f) {
         // An if may yield several values of different types as long as none is a tuple. The
         // second value mixes a literal and a parameter, so each branch is checked against the
         // type wanted.
         const ExprId branch = f.e(If{yields({f.f32(1), f.i32(2)}), yields({f.f32(3), f.param(i32u)}), f.param(boolu)});
         f.builder().let_many(f.builder().body_stmts(), {{f32u, "a"}, {i32u, "b"}}, branch);
     }),
     ""},
    {"IfWithTupleAmongValues", body([](Fragment& f) {
         const ExprId t = f.param(pair(f32u, f32u));
         // A tuple may be yielded alone but not beside other values. The two branches agree in
         // count and type, so that rule is the only one broken.
         const ExprId branch = f.e(If{yields({t, f.f32(2)}), yields({t, f.f32(3)}), f.param(boolu)});
         f.builder().let_many(f.builder().body_stmts(), {{pair(f32u, f32u), "a"}, {f32u, "b"}}, branch);
     }),
     "TupleAmongValues"},

    // Tuples and projections.
    {"TupleIntoAtom", value(f32u, [](Fragment& f) { return f.e(Tuple{{f.f32(1)}}); }), "TupleWhereAtomExpected"},
    {"LiteralIntoTuple", value(pair(f32u, f32u), [](Fragment& f) { return f.f32(1); }), "AtomWhereTupleExpected"},
    {"TupleArity", value(pair(f32u, f32u), [](Fragment& f) { return f.e(Tuple{{f.f32(1)}}); }), "TupleArityMismatch"},
    {"ProjectFromAtom", value(f32u, [](Fragment& f) { return f.e(Project{0, f.param(f32u)}); }), "ProjectFromNonTuple"},
    {"ProjectPastEnd", value(f32u, [](Fragment& f) { return f.e(Project{5, f.param(pair(f32u, f32u))}); }),
     "ProjectIndexOutOfRange"},
    {"ProjectOtherMember", value(i32u, [](Fragment& f) { return f.e(Project{0, f.param(pair(f32u, i32u))}); }),
     "ProjectMismatch"},
    {"ProjectOtherTiming",
     value(f32u, [](Fragment& f) { return f.e(Project{0, f.param(pair(f32u, f32u, Timing::stream))}); }),
     "ProjectMismatch"},
    {"ProjectTwoLevels",
     value(scalar(P::bool_, Timing::stream),
           [](Fragment& f) {
               // The whole type is (f32, (i32, bool)) as a stream. Projecting 1 gives the inner
               // pair and projecting 1 again gives the bool, which must still be a stream.
               const Ty inner = pair(i32s, scalar(P::bool_, Timing::stream), Timing::stream);
               const ExprId t = f.param(Ty::tuple({TyShape(Atom{P::f32, std::nullopt}), inner.shape}, Timing::stream));
               return f.e(Project{1, f.e(Project{1, t})});
           }),
     ""},
    {"ProjectionAsOperand",
     value(f32s,
           [](Fragment& f) {
               const ExprId t = f.param(pair(f32s, f32s, Timing::stream));
               // Each projection is a single f32 stream and so a valid operand, whereas the whole
               // tuple variable is refused in the Apply cases above.
               return f.e(Apply{{f.e(Project{0, t}), f.e(Project{1, t})}, add_f32_stream(), StateKey(0)});
           }),
     ""},
    {"ProjectionOfTupleAsPayload", body([](Fragment& f) {
         // Member 0 is a pair, so the projection still yields a tuple and the payload is refused.
         // Projecting once more would reach an atom.
         const ExprId t = f.param(Ty::tuple({pair(f32u, f32u).shape, TyShape(Atom{P::f32, std::nullopt})}, Timing::uniform));
         f.s(EmitEvent{f.i32(0), f.e(Project{0, t}), {}});
     }),
     "TupleVariableAsOperand"},
    {"TupleOfElements",
     value(pair(f32u, i32u), [](Fragment& f) { return f.e(Tuple{{f.f32(1), f.e(SegmentLength{})}}); }), ""},

    // Function outputs.
    {"TupleAmongOutputs", [] { return Fragment({pair(f32u, f32u), f32u}).done({}); }, "TupleAmongValues"},
    {"OneTupleOutput", [] {
         Fragment f({pair(f32u, f32u)});
         // One tuple as the only output is accepted; the case before it adds a second output and
         // is refused.
         const ExprId t = f.param(pair(f32u, f32u));
         return f.done({t});
     },
     ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the raw bytes of the row.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class TypecheckFunction : public ::testing::TestWithParam<Case>
{
};

TEST_P(TypecheckFunction, ReportsTheExpectedVariant)
{
    const Case& c = GetParam();
    const ModuleContext module = module_context();
    const HirFunction function = c.make();
    Checked<TypeTable> result = typecheck_function(module, function);
    if (std::string_view(c.expected).empty())
    {
        std::ostringstream error;
        // The error is read only when there is one, because asking a passed check for its error
        // stops the program.
        if (!result)
            error << result.error();
        EXPECT_TRUE(result.ok()) << error.str();
        return;
    }
    // An assertion that ends the test, since the next line reads the error and must not run on a
    // passed result.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(type_error_name(result.error()), c.expected) << result.error();
}

// The prefix makes these tests part of a suite named Fragments/TypecheckFunction, which keeps them
// apart from the plain tests named TypecheckFunction below.
INSTANTIATE_TEST_SUITE_P(Fragments, TypecheckFunction, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

TEST(TypecheckFunction, TableCoversEveryVariant)
{
    // Gathers the expected names from the table and not from checker runs; that the checker really
    // returns them is shown by the parameterized test.
    std::set<std::string_view> covered;
    for (const Case& c : cases)
        covered.insert(c.expected);
    // The bound comes from the variant type, so an alternative added later is visited without a
    // change here and fails until the table has a row for it.
    for (std::size_t i = 0; i < std::variant_size_v<TypeErrorVariant>; ++i)
    {
        // Every alternative, named through a default-built value of it.
        const std::string_view name = [&]
        {
            std::string_view found;
            [&]<std::size_t... I>(std::index_sequence<I...>)
            {
                ((I == i ? (found = std::variant_alternative_t<I, TypeErrorVariant>::name, 0) : 0), ...);
            }
            (std::make_index_sequence<std::variant_size_v<TypeErrorVariant>>());
            return found;
        }();
        EXPECT_TRUE(covered.contains(name)) << name;
    }
}

// The variant's data, where the position or count it reports matters.
TEST(TypecheckFunction, ReportsWhereTheErrorStands)
{
    const ModuleContext module = module_context();
    auto error_of = [&](const Case& c)
    {
        Checked<TypeTable> result = typecheck_function(module, c.make());
        EXPECT_FALSE(result.ok()) << c.name;
        // Falls back to a default error when the check passed, so that a missing error shows as a
        // failed comparison and does not stop the whole test program.
        return result.ok() ? TypeError{} : std::move(result).error();
    };
    auto case_named = [](std::string_view name) -> const Case&
    {
        for (const Case& c : cases)
            if (name == c.name)
                return c;
        // An unknown name is recorded as a failure, and the first row is returned only so that
        // there is a valid reference to give back.
        ADD_FAILURE() << name;
        return cases[0];
    };

    // Arms count from zero, so 1 is the second arm, the one that repeats the pattern, and not the
    // arm that used it first.
    EXPECT_EQ(error_of(case_named("DuplicatePattern")), TypeError(DuplicatePattern{1, Scalar::i32(3)}));
    // Two values were expected and the empty list counts as one, the implied Unit, so the second
    // number is 1 and not 0.
    EXPECT_EQ(error_of(case_named("EmptyBlockWhereTwoExpected")), TypeError(BlockValueCountMismatch{2, 1}));
    EXPECT_EQ(error_of(case_named("EmptyBlockWhereF32Expected")), TypeError(BlockYieldsUnit{f32u}));
    EXPECT_EQ(error_of(case_named("TupleAmongOutputs")), TypeError(TupleAmongValues{"function return"}));
    EXPECT_EQ(error_of(case_named("IfWithTupleAmongValues")), TypeError(TupleAmongValues{"if/else"}));
    // Arm 0 yields 2 values where 1 is wanted.
    EXPECT_EQ(error_of(case_named("SwitchArmCount")), TypeError(SwitchArmCountMismatch{0, 2, 1}));
    // The field at position 1, the i32 with no lanes, is named; the f32 before it is valid.
    EXPECT_EQ(error_of(case_named("ZeroLaneField")), TypeError(ZeroLaneEventField{1}));
    EXPECT_EQ(error_of(case_named("SplatIntoAbsentWidth")), TypeError(SplatWidthMismatch{4, f32u}));
    // The slot has no width at all, which is reported as an absent width and not as a width of
    // one.
    EXPECT_EQ(error_of(case_named("ThreeElementsIntoAbsentWidth")),
              TypeError(LiteralWidthMismatch{std::nullopt, 3}));
    // The callee has two outputs, and an evaluated call must have exactly one.
    EXPECT_EQ(error_of(case_named("EvalOfTwoOutputCall")), TypeError(CallOutputCountMismatch{2, 1}));
    // The trailing 1 is the position of the operand: the first f32 stream was accepted and the
    // uniform i32 after it was not.
    EXPECT_EQ(error_of(case_named("ApplyInputType")),
              TypeError(ApplyInputMismatch{OperandMismatch{Atom{P::f32, std::nullopt}, Timing::stream,
                                                           Atom{P::i32, std::nullopt}, Timing::uniform},
                                           1}));
    // Both bounds share one variant, so the text in it tells which was wrong.
    EXPECT_EQ(
        error_of(case_named("SegmentLengthVariableType")),
        TypeError(SegmentBoundMismatch{OperandFound{Atom{P::i32, std::nullopt}, Timing::stream}, "length"}));
    EXPECT_EQ(error_of(case_named("CastF32ToBool")),
              TypeError(CastToBool{Atom{P::f32, std::nullopt}, Atom{P::bool_, std::nullopt}}));
}

TEST(TypeError, DebugForm)
{
    std::ostringstream out;
    // Covers the printed forms: an id, a quoted text, a variant without data, which prints no
    // parentheses, and nested operand data with and without a width.
    out << TypeError(UnknownVariable{VarId(4)}) << " | " << TypeError(TupleAmongValues{"switch"}) << " | "
        << TypeError(WhileBodyYieldsValues{}) << " | "
        << TypeError(ConditionMismatch{OperandFound{Atom{P::i32, 2}, Timing::stream}}) << " | "
        << TypeError(ApplyOutputMismatch{0, f32u, ops::AtomType{P::f32, std::nullopt, Timing::stream}});
    EXPECT_EQ(out.str(), "UnknownVariable(VarId(4)) | TupleAmongValues(\"switch\") | WhileBodyYieldsValues | "
                         "ConditionMismatch(OperandFound(i32<2>, Stream)) | "
                         "ApplyOutputMismatch(0, f32 Uniform, f32 Stream)");
}

TEST(TypeTable, HoldsOnlyReachedExpressions)
{
    Fragment f({f32u});
    // Pushed between reached expressions on purpose, so that the table must cope with gaps between
    // the ids it holds.
    const ExprId unreached = f.f32(9);
    const ExprId cond = f.param(boolu);
    const ExprId then_value = f.f32(1);
    const ExprId else_value = f.f32(2);
    const ExprId branch = f.e(If{yields({then_value}), yields({else_value}), cond});
    const ExprId also_unreached = f.e(SegmentLength{});
    const HirFunction function = f.done({branch});

    Checked<TypeTable> table = typecheck_function(module_context(), function);
    ASSERT_TRUE(table.ok());
    // An expression that nothing uses has no entry, so a reader of the table must expect an empty
    // answer for some ids of the function.
    EXPECT_FALSE(table->find(unreached).has_value());
    EXPECT_FALSE(table->find(also_unreached).has_value());
    for (ExprId reached : {cond, then_value, else_value, branch})
    {
        SCOPED_TRACE(reached);
        EXPECT_EQ(recorded(*table, reached).size(), 1u);
    }
    EXPECT_EQ(recorded(*table, cond), std::vector<Ty>{boolu});
    EXPECT_EQ(recorded(*table, branch), std::vector<Ty>{f32u});
    // The condition, the two branch values and the if itself make four; the literal 9 and the
    // segment length are not counted.
    EXPECT_EQ(table->size(), 4u);
}

TEST(TypeTable, RecordsOperandAndPayloadTypes)
{
    Fragment f({f32s});
    const ExprId offset = f.e(SegmentLength{});
    const ExprId payload = f.e(Param{gain_param});
    // Offset and payload are reached only through this statement, so their entries show that
    // operands of statements are recorded too.
    f.s(EmitEvent{offset, payload, {}});
    const ExprId rate = f.e(SampleRate{});
    const ExprId stream = f.e(ToStream{rate});
    const HirFunction function = f.done({stream});

    Checked<TypeTable> table = typecheck_function(module_context(), function);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(recorded(*table, offset), std::vector<Ty>{i32u});
    EXPECT_EQ(recorded(*table, payload), std::vector<Ty>{f32u});
    // The sample rate is recorded as the uniform value that ToStream takes in, and only the
    // conversion around it is a stream.
    EXPECT_EQ(recorded(*table, rate), std::vector<Ty>{f32u});
    EXPECT_EQ(recorded(*table, stream), std::vector<Ty>{f32s});
}

// An expression checked again keeps one entry holding its latest list, whether that list is as long as the
// first or not; the entries recorded before and after keep theirs, also once far more types than the table
// first made room for have been recorded.
TEST(TypeTable, RecordingAgainReplacesOnlyThatEntry)
{
    const ExprId first(0);
    const ExprId between(1);
    TypeTable table;
    // Room for only two entries, so the hundreds recorded below force the table to grow.
    table.make_room(2);
    table.record(first, f32u);
    const std::vector<Ty> two{i32u, boolu};
    table.record(between, two);
    // Same length as before, one type for one, so the new type can take the place of the old.
    table.record(first, i32s);
    EXPECT_EQ(recorded(table, first), std::vector<Ty>{i32s});
    const std::vector<Ty> three{f32s, unitu, i32u};
    // Three types where there was one, with another entry recorded since; writing them over the
    // old place would overwrite the neighbour's list.
    table.record(first, three);
    // A single list of 700 types, longer than everything recorded before it, tests growth by one
    // large entry as well as by many small ones.
    const std::vector<Ty> many(700, f32s);
    constexpr std::uint32_t later = 600;
    // Ids 2 to 599 get one type each, bool for even and an i32 stream for odd, so a list that
    // moved to the wrong id would be noticed.
    for (std::uint32_t i = 2; i < later; ++i)
        table.record(ExprId(i), i % 2 == 0 ? boolu : i32s);
    table.record(ExprId(later), many);
    EXPECT_EQ(recorded(table, first), three);
    EXPECT_EQ(recorded(table, between), two);
    EXPECT_EQ(recorded(table, ExprId(2)), std::vector<Ty>{boolu});
    EXPECT_EQ(recorded(table, ExprId(later - 1)), std::vector<Ty>{i32s});
    EXPECT_EQ(recorded(table, ExprId(later)), many);
    // Ids 0 to 600 without a gap make 601 entries; recording id 0 three times still counts once.
    EXPECT_EQ(table.size(), std::size_t{later + 1});
}

TEST(ModuleContext, CollectsSignaturesOfDefinedFunctions)
{
    HirModule module;
    module.declare_function(FunctionId(1));
    module.declare_function(FunctionId(2));
    HirBuilder builder("callee", {f32s});
    builder.add_param(pair(i32u, boolu), "t");
    // The body yields nothing where an f32 stream is promised. Building the context still
    // succeeds, because it reads only the signature and leaves the body to typecheck_function.
    module.define_function(FunctionId(1), std::move(builder).finish({}));
    module.parameters.emplace(gain_param, Scalar::f32(1.0f));

    Checked<ModuleContext> context = build_module_context(module);
    ASSERT_TRUE(context.ok());
    // Slot 2 was declared but never defined, so it has no signature to collect.
    ASSERT_EQ(context->functions.size(), 1u);
    EXPECT_EQ(context->functions.at(FunctionId(1)).params, std::vector<Ty>{pair(i32u, boolu)});
    EXPECT_EQ(context->functions.at(FunctionId(1)).outputs, std::vector<Ty>{f32s});
    // The module's table, read in place.
    EXPECT_EQ(context->params, &module.parameters);

    // A call may name a declared slot only once it is defined.
    HirBuilder caller("caller", {f32s});
    // Uses the slot that was declared but left undefined, which the checker treats like an id it
    // has never seen.
    const ExprId call_undefined = caller.push_expr(call(FunctionId(2), {}));
    Checked<TypeTable> checked = typecheck_function(*context, std::move(caller).finish({call_undefined}));
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), TypeError(UnknownFunction{FunctionId(2)}));

    HirFunction broken;
    // The parameter refers to a variable the function does not hold, so its type cannot be looked
    // up and no signature can be made.
    broken.params = {VarId(3)};
    HirModule bad;
    bad.declare_function(FunctionId(5));
    bad.define_function(FunctionId(5), broken);
    // The failure comes back as an error value and does not stop the program, unlike the broken
    // guarantees tested below.
    Checked<ModuleContext> refused = build_module_context(bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), TypeError(UnknownVariable{VarId(3)}));
}

TEST(TypecheckDeathTest, StopsOnBrokenGuarantees)
{
    struct StopCase
    {
        const char* name;
        void (*stop)();
        const char* expected;
    };
    const StopCase stops[] = {
        {"EmptyStructuredPort",
         []
         {
             Fragment f({scalar(P::f32, Timing::event)});
             // A structured port with no fields has no leaf to make a type from. This stops the
             // program instead of giving a TypeError, so whoever builds an operator must not
             // create such a port.
             const ops::Operator merge(ops::EventMerge{ops::PortType::structured({}), 1});
             const ExprId merged =
                 f.e(Apply{{f.e(EmptyEvent{scalar(P::f32, Timing::event)})}, merge, StateKey(0)});
             (void)typecheck_function(module_context(), f.done({merged}));
         },
         "^a tuple type must have at least one leaf\n"},
        {"ErrorOfPassedCheck", [] { (void)Checked<void>().error(); }, "^a check that passed has no error\n"},
    };
    for (const StopCase& c : stops)
    {
        SCOPED_TRACE(c.name);
        // Each stop runs in a child process, so the next row is still tried after the first has
        // ended its process.
        EXPECT_DEATH(c.stop(), c.expected);
    }
}

} // namespace hir_typecheck_typecheck_test
} // namespace tarnel::hir::typecheck
