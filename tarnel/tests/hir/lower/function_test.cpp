// Golden MIR of lowered functions: structured parameters, tuple memories, statements and expressions, calls
// with and without segments. Each HIR function is lowered through lower_module and printed whole.

#include "tarnel/tests/hir/lower/lower_support.h"

namespace tarnel::hir::lower::test
{
namespace hir_lower_function_test
{

// A pair parameter is one HIR expression but two MIR wires: "a" takes %0, and the pair takes %1
// and %2, both printed under the name "pair". Projecting picks one of those wires, so the first
// instruction is the Add at %3. The bool leaf %2 is never read and still stays in the signature.
TEST(LowerFunction, StructuredParametersBindNamedWiresAndProjectWithoutInstructions)
{
    const Ty f32s = scalar(P::f32, Timing::stream);
    HirBuilder b("structured", {f32s});
    const ExprId a = b.add_param(f32s, "a");
    const ExprId both = b.add_param(pair(scalar(P::i32), scalar(P::bool_)), "pair");
    // Left out of any let on purpose: the Add must read %1 directly, with no copy in between.
    const ExprId first = b.push_expr(Project{0, both});
    const ExprId count = b.let_in_body(
        scalar(P::i32),
        b.push_expr(
            Apply{{first, literal_i32(b, 1)}, element_wise<ops::Add>(P::i32, Timing::uniform), StateKey(0)}),
        "count");
    const ExprId level =
        b.let_in_body(scalar(P::f32), b.push_expr(Cast{Atom{P::f32, std::nullopt}, count}), "level");
    // The Mul takes two stream ports while "level" is uniform, so the value is turned into a
    // stream first.
    const ExprId held = b.let_in_body(f32s, b.push_expr(ToStream{level}), "held");
    // Not bound by a let, so its result %6 prints without a name.
    const ExprId product =
        b.push_expr(Apply{{a, held}, element_wise<ops::Mul>(P::f32, Timing::stream), StateKey(0)});
    EXPECT_EQ(lower_and_print(std::move(b).finish({product})), golden(R"(
function "structured"(%0 "a": f32 stream, %1 "pair": i32 uniform, %2 "pair": bool uniform) -> (f32 stream) entry bb0
bb0 "entry":
  %3 "count": i32 uniform = apply Add(%1, const i32 [1] uniform)
  %4 "level": f32 uniform = cast %3 to f32
  %5 "held": f32 stream = to_stream %4
  %6: f32 stream = apply Mul(%0, %5)
  return (%6)
)"));
}

// A memory of tuple type splits into one MIR memory per leaf, which shifts the numbering: HIR
// memory 1 becomes mem1 and mem2, both named "state", and each load or store of it becomes two.
TEST(LowerFunction, TupleMemoryLoadsAndStoresOneWirePerLeaf)
{
    const Ty state_ty = pair(scalar(P::f32), scalar(P::i32));
    HirBuilder b("memory", {scalar(P::f32)});
    const MemoryId index = b.add_index_memory(5, "index");
    // Chosen before the memory exists. The index memory holds slot 0, and "state" is appended
    // after finish, so it lands in slot 1; adding another builder memory would break this id.
    const MemoryId state(1);
    const ExprId loaded = b.let_in_body(state_ty, b.push_expr(Load{state}), "t");
    // Only the literal leaf needs a new value, the copy %2. The other leaf is the already loaded
    // %1, which takes the newer name: it was loaded as part of "t" but prints as "next", while %0
    // keeps "t".
    const ExprId next = b.let_in_body(
        state_ty, b.push_expr(Tuple{{literal_f32(b, 0.5f), b.push_expr(Project{1, loaded})}}), "next");
    b.push_stmt(Store{state, next});
    b.push_stmt(Store{index, b.push_expr(Project{1, next})});
    // Returns the value loaded before the stores, %0, and not the 0.5 just written to the memory.
    HirFunction function = std::move(b).finish({b.push_expr(Project{0, loaded})});
    // Initial contents come as one vector per leaf, in leaf order: 0.25 for mem1 and 7 for mem2.
    function.memories.push_back(
        Memory{{ElementVec::from_elements({0.25f}), ElementVec::from_elements({std::int32_t{7}})},
               "state",
               state_ty});
    EXPECT_EQ(lower_and_print(std::move(function)), golden(R"(
function "memory"() -> (f32 uniform) entry bb0
  memory mem0 "index" = i32 [5]
  memory mem1 "state" = f32 [0.25]
  memory mem2 "state" = i32 [7]
bb0 "entry":
  %0 "t": f32 uniform = load mem1
  %1 "next": i32 uniform = load mem2
  %2 "next": f32 uniform = copy const f32 [0.5] uniform
  store %2 to mem1
  store %1 to mem2
  store %1 to mem0
  return (%0)
)"));
}

// Assigning to a mutable variable makes a new MIR value each time, so "acc" is %2 after the first
// assignment and %3 after the second. Statement order therefore decides which value a later read
// sees.
TEST(LowerFunction, StatementsLetAssignEmitAndResetInOrder)
{
    HirBuilder b("statements", {scalar(P::unit)});
    const VarId acc = b.declare_mutable("acc", scalar(P::f32));
    // One shared expression, read twice with different results: the Add sees %2, and the event
    // payload, after the second assignment, sees %3.
    const ExprId acc_value = b.push_expr(Var{acc});
    const ops::Operator split(ops::Split{2, Timing::uniform, P::f32});
    const ExprId halves = b.push_expr(Literal{ElementVec::from_elements({0.25f, 0.75f})});
    // The missing second name leaves %1 unnamed. The literal operand is not bound by a let, so it
    // prints inside the apply.
    const std::vector<ExprId> parts =
        b.let_many(b.body_stmts(), {{scalar(P::f32), "left"}, {scalar(P::f32), std::nullopt}},
                   b.push_expr(Apply{{halves}, split, StateKey(0)}));
    b.push_stmt(Assign{acc, literal_f32(b, 1.0f)});
    // A nonzero state key is printed as "state 9"; the Split above, with key 0, prints none.
    b.push_stmt(Assign{acc, b.push_expr(Apply{{acc_value, parts[1]},
                                              element_wise<ops::Add>(P::f32, Timing::uniform),
                                              StateKey(9)})});
    b.push_stmt(EmitEvent{literal_i32(b, 0), acc_value, Origin{OriginItem{1, {0xab}, 3}}});
    // Without a payload and with an empty origin, both parts are left out of the printed line.
    b.push_stmt(EmitEvent{b.push_expr(SegmentLength{}), std::nullopt, {}});
    b.push_stmt(ResetState{StateKey(5)});
    // A unit function finished with no values still returns one unit constant.
    EXPECT_EQ(lower_and_print(std::move(b).finish({})), golden(R"(
function "statements"() -> (() uniform) entry bb0
bb0 "entry":
  %0 "left": f32 uniform, %1: f32 uniform = apply Split(const f32 [0.25, 0.75] uniform)
  %2 "acc": f32 uniform = copy const f32 [1.0] uniform
  %3 "acc": f32 uniform = apply Add(%2, %1) state 9
  emit_event const i32 [0] uniform payload %3 origin [1:ab000000000000000000000000000000:3]
  emit_event segment_length
  reset_state 5
  return (const () x1 uniform)
)"));
}

// Two HIR arguments become three call operands, since "packed" is passed as %1 and %2, matching
// the callee's three wires.
TEST(LowerFunction, CallsPassTupleArgumentsByLeafAndCarrySegments)
{
    const Ty f32s = scalar(P::f32, Timing::stream);
    const Ty args_ty = pair(scalar(P::i32), scalar(P::f32));
    HirBuilder callee("callee", {f32s, scalar(P::i32)});
    const ExprId x = callee.add_param(f32s, "x");
    const ExprId args = callee.add_param(args_ty, "args");
    HirFunction callee_function = std::move(callee).finish({x, callee.push_expr(Project{0, args})});

    HirBuilder b("caller", {f32s});
    const ExprId in = b.add_param(f32s, "in");
    const ExprId packed =
        b.let_in_body(args_ty, b.push_expr(Tuple{{literal_i32(b, 3), literal_f32(b, 0.5f)}}), "packed");
    const std::vector<ExprId> whole = b.let_many(
        b.body_stmts(), {{f32s, "y"}, {scalar(P::i32), "n"}},
        b.push_expr(
            Call{{in, packed}, std::nullopt, Origin{OriginItem{2, {0x01}, 0}}, FunctionId(2), std::nullopt}));
    // The initial values have one entry for each of the call's two results: the stream "z" starts
    // from %3, and the integer has none.
    const CallSegment segment{{whole[0], std::nullopt}, literal_i32(b, 16), b.push_expr(SegmentLength{})};
    const std::vector<ExprId> part =
        b.let_many(b.body_stmts(), {{f32s, "z"}, {scalar(P::i32), std::nullopt}},
                   b.push_expr(Call{{whole[0], packed}, segment, {}, FunctionId(2), StateKey(7)}));

    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), std::move(b).finish({part[0]}));
    // This id must match the one in both Call expressions; the caller has the lower id and refers
    // to it ahead of its definition.
    functions.emplace_back(FunctionId(2), std::move(callee_function));
    const HirModule module = module_of(std::move(functions));
    EXPECT_EQ(lower_and_print(module, FunctionId(1)), golden(R"(
function "caller"(%0 "in": f32 stream) -> (f32 stream) entry bb0
bb0 "entry":
  %1 "packed": i32 uniform = copy const i32 [3] uniform
  %2 "packed": f32 uniform = copy const f32 [0.5] uniform
  %3 "y": f32 stream, %4 "n": i32 uniform = call fn2(%0, %1, %2) origin [2:01000000000000000000000000000000:0]
  %5 "z": f32 stream, %6: i32 uniform = call fn2(%3, %1, %2) segment(offset const i32 [16] uniform, length segment_length, inits [%3, none]) shared_state 7
  return (%5)
)"));
    EXPECT_EQ(lower_and_print(module, FunctionId(2)), golden(R"(
function "callee"(%0 "x": f32 stream, %1 "args": i32 uniform, %2 "args": f32 uniform) -> (f32 stream, i32 uniform) entry bb0
bb0 "entry":
  return (%0, %1)
)"));
}

// Nothing bound here is used by the return, yet all eleven values appear in the dump: lowering
// keeps unused bindings.
TEST(LowerFunction, EveryValueKindCopiesOrComputesIntoOneNewValue)
{
    const Ty f32s = scalar(P::f32, Timing::stream);
    const Ty f32u = scalar(P::f32);
    HirBuilder b("kinds", {f32s});
    const ExprId s = b.add_param(f32s, "s");
    b.let_in_body(wide(P::f32, 2, Timing::stream),
                  b.push_expr(Literal{ElementVec::from_elements({1.0f, 2.0f})}), "w");
    const ExprId rate = b.let_in_body(f32u, b.push_expr(SampleRate{}), "rate");
    // The same expression kind as "rate", but the declared type of the variable makes the copy a
    // stream.
    b.let_in_body(f32s, b.push_expr(SampleRate{}), "rate_stream");
    b.let_in_body(scalar(P::i32, Timing::event), b.push_expr(EmptyEvent{scalar(P::i32, Timing::event)}),
                  "none");
    const ExprId param = b.let_in_body(f32u, b.push_expr(Param{ParamId(4)}), "param");
    b.let_in_body(wide(P::f32, 3), b.push_expr(Splat{param, 3}), "spread");
    b.let_in_body(f32u, b.push_expr(ReduceFirst{s, literal_f32(b, 0.0f)}), "first");
    // The fallback is a bound value here, so it prints as %2 and not as an inline constant.
    b.let_in_body(f32u, b.push_expr(ReduceLast{s, rate}), "last");
    b.let_in_body(f32u, b.push_expr(ReduceAt{s, literal_i32(b, 2), literal_f32(b, -1.0f)}), "at");
    b.let_in_body(scalar(P::i32), b.push_expr(FindFirst{s, literal_f32(b, 1.0f)}), "found");
    b.let_in_body(scalar(P::i32), b.push_expr(SegmentLength{}), "frames");

    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), std::move(b).finish({s}));
    HirModule module = module_of(std::move(functions));
    // The dump refers to the parameter by id, "param 4", and its value 0.5 does not appear.
    module.parameters.emplace(ParamId(4), Scalar::f32(0.5f));
    EXPECT_EQ(lower_and_print(module), golden(R"(
function "kinds"(%0 "s": f32 stream) -> (f32 stream) entry bb0
bb0 "entry":
  %1 "w": f32<2> stream = copy const f32 [1.0, 2.0] stream
  %2 "rate": f32 uniform = copy sample_rate uniform
  %3 "rate_stream": f32 stream = copy sample_rate stream
  %4 "none": i32 event = copy empty_event i32 event
  %5 "param": f32 uniform = copy param 4
  %6 "spread": f32<3> uniform = splat %5 x3
  %7 "first": f32 uniform = reduce_first %0 fallback const f32 [0.0] uniform
  %8 "last": f32 uniform = reduce_last %0 fallback %2
  %9 "at": f32 uniform = reduce_at %0 index const i32 [2] uniform fallback const f32 [-1.0] uniform
  %10 "found": i32 uniform = find_first %0 comparand const f32 [1.0] uniform
  %11 "frames": i32 uniform = copy segment_length
  return (%0)
)"));
}

} // namespace hir_lower_function_test
} // namespace tarnel::hir::lower::test
