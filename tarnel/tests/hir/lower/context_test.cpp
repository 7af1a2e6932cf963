// Tests of the lowering context's helpers on a hand-built context: reseating joined variables, block sealing
// and its refusal, operand lowering, and one table of the stops that mark broken type-checker guarantees.

#include "tarnel/src/hir/lower/context.h"
#include "tarnel/src/hir/lower/function.h"
#include "tarnel/src/hir/lower/operand.h"
#include "tarnel/tests/hir/lower/lower_support.h"

#include <functional>
#include <memory>

namespace tarnel::hir::lower::test
{
namespace hir_lower_context_test
{

// A context over a function whose variables and expressions a test adds before calling make().
struct Harness
{
    // Builds the context and opens its first block, so that lowering has a place to put
    // instructions. A second call destroys the earlier context, and references to that one then
    // dangle.
    LoweringContext& make()
    {
        // The MIR function gets a single unit return type as filler, because these tests lower
        // pieces and do not look at its signature.
        context = std::make_unique<LoweringContext>(
            function, types, signatures,
            mir::MirFunction("f", {ops::AtomType{P::unit, std::nullopt, Timing::uniform}}));
        // This is the first block declared, so its id is 0, which the sealing test below relies
        // on.
        switch_to_block(*context, context->function.declare_block(), "entry");
        return *context;
    }

    // The id is the variable's index in the list, so variables must only be appended. Each one is
    // mutable and has no annotation unless a test changes it afterwards.
    VarId add_variable(std::string name, Ty ty)
    {
        function.variables.push_back(Variable{std::move(name), std::move(ty), std::nullopt, true});
        return VarId(static_cast<VarId::rep>(function.variables.size() - 1));
    }

    // The id is the expression's index. In nested calls the inner expression is added first, so an
    // operand has a lower id than its user.
    ExprId add_expr(Expr expr)
    {
        function.exprs.push_back(std::move(expr));
        return ExprId(static_cast<ExprId::rep>(function.exprs.size() - 1));
    }

    // Binds the variable to fresh wires of its type.
    Binding bind_fresh(VarId var)
    {
        // Makes one new value for each slot of the type's flat layout, then folds the flat list
        // back into the type's nesting. It needs make() to have run, and returns the binding so
        // that a test can compare against it.
        std::vector<ValueId> wires;
        for (const WireSlot& slot : function.variables[var.index()].ty.wire_layout())
            wires.push_back(context->new_value(slot_port_type(slot)));
        Binding binding = wires_from_flat(value_shape(function.variables[var.index()].ty), wires);
        context->bind(var, binding);
        return binding;
    }

    // The context is declared last of these members and so destroyed first, ahead of the function
    // and the tables it was built over.
    HirFunction function;
    typecheck::TypeTable types;
    std::map<FunctionId, typecheck::FunctionSignature> signatures;
    std::unique_ptr<LoweringContext> context;
};

// The wires are all uniform f32, whatever type the variable has that they later stand for: the
// tests that use them look at which wire goes where and how many there are, not at their types.
std::vector<ValueId> new_wires(LoweringContext& context, std::size_t count)
{
    std::vector<ValueId> wires;
    for (std::size_t i = 0; i < count; ++i)
        wires.push_back(context.new_value(ops::AtomType{P::f32, std::nullopt, Timing::uniform}));
    return wires;
}

// Five wires are dealt out in order, 1 to the first variable, 3 to the second and 1 to the last,
// each variable taking as many as its layout has slots.
TEST(LoweringContext, ReseatSplitsWiresByEachVariablesLayoutAndNamesThem)
{
    Harness h;
    const VarId one = h.add_variable("one", scalar(P::f32));
    // The type is a tuple of an f32 and a nested tuple of an i32 and a bool, which flattens to
    // three wires.
    const VarId three = h.add_variable(
        "three", Ty::tuple({Atom{P::f32, std::nullopt},
                            TyShape::tuple({Atom{P::i32, std::nullopt}, Atom{P::bool_, std::nullopt}})},
                           Timing::uniform));
    const VarId last = h.add_variable("last", scalar(P::f32));
    LoweringContext& context = h.make();
    const std::vector<ValueId> wires = new_wires(context, 5);
    const VarId vars[] = {one, three, last};
    reseat_variables(context, vars, wires);

    EXPECT_EQ(context.binding(one), Binding::single(wires[0]));
    // The binding takes wires 1 to 3 and keeps the tuple kind, so the nesting is rebuilt around
    // the flat slice.
    EXPECT_EQ(context.binding(three).flatten(), std::vector<ValueId>(wires.begin() + 1, wires.begin() + 4));
    EXPECT_EQ(context.binding(three).kind(), Binding::Kind::tuple);
    EXPECT_EQ(context.binding(last), Binding::single(wires[4]));
    // Wire 2 is the i32 inside the nested tuple: inner wires carry the name of the whole variable,
    // with no path added.
    EXPECT_EQ(context.function.value_name(wires[2]), "three");
    // Going the other way, from variables to wires, must give the same count, or the arguments of
    // a jump would not match the parameters of the join.
    EXPECT_EQ(join_wires(context, vars).size(), 5u);
    EXPECT_EQ(join_params(context, vars).size(), 5u);
}

TEST(LoweringContext, NameValuesCopiesNameAndAnnotationWhereTheVariableHasThem)
{
    Harness h;
    const VarId named = h.add_variable("gain", scalar(P::f32));
    const VarId anonymous = h.add_variable("", scalar(P::f32));
    // The harness names each variable, so the name is taken away by hand to get one that has only
    // an annotation.
    h.function.variables[anonymous.index()].name.reset();
    h.function.variables[anonymous.index()].annotation = Annotation{2, {0x5a}, 4};
    LoweringContext& context = h.make();
    const std::vector<ValueId> wires = new_wires(context, 1);
    // The wire has a name beforehand, to tell a name left alone from a name overwritten by an
    // empty one.
    context.function.name_value(wires[0], "kept");

    name_values(context, anonymous, wires);
    EXPECT_EQ(context.function.value_name(wires[0]), "kept");
    EXPECT_EQ(context.function.value(wires[0]).annotation, (Annotation{2, {0x5a}, 4}));
    // The second variable has a name but no annotation, so the name is replaced and the annotation
    // from the call before stays.
    name_values(context, named, wires);
    EXPECT_EQ(context.function.value_name(wires[0]), "gain");
    EXPECT_EQ(context.function.value(wires[0]).annotation, (Annotation{2, {0x5a}, 4}));
}

// A block can be defined once. Sealing it again gives an error that the caller can handle, unlike
// the broken guarantees further down, which stop the process.
TEST(LoweringContext, SealingAnAlreadyDefinedBlockIsABlockError)
{
    Harness h;
    LoweringContext& context = h.make();
    const BlockId entry = context.current.id;
    ASSERT_TRUE(seal_block(context, mir::Return{{}}).ok());
    // Makes the same block current again without declaring a new one, so the second seal meets an
    // id that already has a definition.
    switch_to_block(context, entry, "entry");
    Lowered<void> again = seal_block(context, mir::Return{{}});
    ASSERT_FALSE(again.ok());
    std::ostringstream text;
    text << again.error();
    EXPECT_EQ(text.str(), "Block(BlockReplaced { block: BlockId(0) })");
}

TEST(LoweringContext, BlockWithJumpCopiesArguments)
{
    // The ids are made up, as the helper only assembles a block and looks nothing up. The second
    // operand is not a value, to show that constants of the function travel as arguments too.
    const std::vector<Operand> args = {Operand::value(ValueId(3)), mir::SegmentLength{}};
    const mir::Block block = block_with_jump("tail", {ValueId(1)}, {}, BlockId(4), args);
    EXPECT_EQ(block.name, "tail");
    EXPECT_EQ(block.params, std::vector<ValueId>{ValueId(1)});
    const mir::Jump* jump = block.terminator.as<mir::Jump>();
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->target, BlockId(4));
    // The list is compared after the call, so the block must hold its own equal arguments and
    // leave the caller's as they were.
    EXPECT_EQ(jump->args, args);
}

TEST(LowerOperand, OperandKindsAndProjectionChains)
{
    Harness h;
    // The variable is (f32, (i32, bool)), with flat wires 0, 1 and 2. Projecting member 1 and then
    // member 1 again reaches the bool, wire 2.
    const Ty inner = pair(scalar(P::i32), scalar(P::bool_));
    const VarId nested =
        h.add_variable("nested", Ty::tuple({Atom{P::f32, std::nullopt}, inner.shape}, Timing::uniform));
    const ExprId var = h.add_expr(Var{nested});
    const ExprId deep = h.add_expr(Project{1, h.add_expr(Project{1, var})});
    const ExprId literal = h.add_expr(Literal{ElementVec::from_elements({1.5f})});
    const ExprId rate = h.add_expr(SampleRate{});
    const ExprId event =
        h.add_expr(EmptyEvent{Ty::structured_event({Atom{P::f32, std::nullopt}, Atom{P::i64, 4}})});
    LoweringContext& context = h.make();
    const Binding bound = h.bind_fresh(nested);
    // Taken before any lowering, to show at the end that operands and projections only name values
    // and emit no instruction.
    const std::size_t instructions_before = context.current.instructions.size();

    EXPECT_EQ(lower_operand(context, deep, Timing::uniform), Operand::value(bound.flatten()[2]));
    // A literal and the sample rate have no timing of their own, so the operand takes the timing
    // that the caller asks for.
    EXPECT_EQ(mir::print_operand(lower_operand(context, literal, Timing::stream)), "const f32 [1.5] stream");
    EXPECT_EQ(mir::print_operand(lower_operand(context, rate, Timing::stream)), "sample_rate stream");
    EXPECT_EQ(mir::print_operand(lower_operand(context, event, Timing::event)),
              "empty_event {f32, i64<4>} event");
    // A projection may yield a tuple, here the (i32, bool) member, whereas an operand must come
    // down to a single wire, as the table below shows.
    EXPECT_EQ(lower_projection(context, var, 1), bound.members()[1]);
    EXPECT_EQ(context.current.instructions.size(), instructions_before);
}

// EXPECT_DEATH runs each closure in a child process and matches the expected text, as a regular
// expression, against what the child writes to stderr. A closure therefore builds its own harness
// and leaves nothing behind for the next case.
TEST(LowerDeathTest, StopsOnBrokenGuarantees)
{
    struct Case
    {
        const char* name;
        std::function<void()> stop;
        const char* expected;
    };
    // The closures capture these types by reference, so they are declared in the test's scope and
    // outlive the loop that runs the table.
    const Ty f32u = scalar(P::f32);
    const Ty tuple = pair(f32u, f32u);
    const Case cases[] = {
        {"complex operand",
         [&]
         {
             // The operand is a Tuple expression, which is neither a variable, a projection nor a
             // constant and so has no operand form.
             Harness h;
             const ExprId e = h.add_expr(Tuple{{}});
             (void)lower_operand(h.make(), e, Timing::uniform);
         },
         "internal error: entered unreachable code: typecheck rejects complex expressions in operand "
         "position; "
         "let-bind first"},
        {"unbound variable",
         [&]
         {
             // The variable exists in the function but is not bound to wires in the context, which
             // is what the lookup stops on.
             Harness h;
             const ExprId e = h.add_expr(Var{h.add_variable("x", f32u)});
             (void)lower_operand(h.make(), e, Timing::uniform);
         },
         "typecheck rejects undefined variables"},
        {"tuple variable as operand",
         [&]
         {
             Harness h;
             const VarId v = h.add_variable("t", tuple);
             const ExprId e = h.add_expr(Var{v});
             // make() comes first because binding fresh wires needs the context to exist.
             h.make();
             h.bind_fresh(v);
             (void)lower_operand(*h.context, e, Timing::uniform);
         },
         "internal error: entered unreachable code: typecheck guarantees single-value context has a single "
         "binding"},
        {"literal in event slot",
         [&]
         {
             // The literal itself is valid and lowers elsewhere; the event timing asked for is
             // what makes it stop.
             Harness h;
             const ExprId e = h.add_expr(Literal{ElementVec::from_elements({1.0f})});
             (void)lower_operand(h.make(), e, Timing::event);
         },
         "typecheck-unreachable: a literal never fills an event slot"},
        {"expr outside arena", [&] { (void)lower_operand(Harness().make(), ExprId(3), Timing::uniform); },
         "typecheck validates every ExprId"},
        {"projection of a literal",
         [&]
         {
             // A projection may start from a variable or another projection, and a literal is
             // neither.
             Harness h;
             const ExprId e = h.add_expr(Literal{ElementVec::from_elements({1.0f})});
             (void)lower_projection(h.make(), e, 0);
         },
         "internal error: entered unreachable code: typecheck restricts projection operands to Var/Project "
         "chains"},
        {"projection of an atom",
         [&]
         {
             // The variable is bound to a single wire, so even member 0 does not exist.
             Harness h;
             const VarId v = h.add_variable("x", f32u);
             const ExprId e = h.add_expr(Var{v});
             h.make();
             h.bind_fresh(v);
             (void)lower_projection(*h.context, e, 0);
         },
         "internal error: entered unreachable code: typecheck guarantees a tuple operand for projection"},
        {"projection past the members",
         [&]
         {
             // The pair has members 0 and 1, which makes 2 the first index out of range.
             Harness h;
             const VarId v = h.add_variable("t", tuple);
             const ExprId e = h.add_expr(Var{v});
             h.make();
             h.bind_fresh(v);
             (void)lower_projection(*h.context, e, 2);
         },
         "typecheck bounds-checks projection"},
        {"tuple member as operand",
         [&]
         {
             // Member 0 of ((f32, f32), f32) is itself a pair, so the projection succeeds and the
             // stop comes from asking for it as a single operand.
             Harness h;
             const VarId v = h.add_variable("t", Ty::tuple({tuple.shape, f32u.shape}, Timing::uniform));
             const ExprId e = h.add_expr(Project{0, h.add_expr(Var{v})});
             h.make();
             h.bind_fresh(v);
             (void)lower_operand(*h.context, e, Timing::uniform);
         },
         "internal error: entered unreachable code: typecheck guarantees an atom-field projection operand"},
        {"event operand of a tuple", [&] { (void)event_operand(tuple); }, "event value has exactly one wire"},
        {"reseat leaves a wire",
         [&]
         {
             // A one-wire variable takes 1 of the 2 wires, which gives the left and right numbers
             // in the message.
             Harness h;
             const VarId v = h.add_variable("x", f32u);
             LoweringContext& context = h.make();
             const VarId vars[] = {v};
             reseat_variables(context, vars, new_wires(context, 2));
         },
         "assertion `left == right` failed: reseat consumes every assigned phi wire\n  left: 1\n right: 2"},
        {"reseat runs out of wires",
         [&]
         {
             // The opposite mismatch: the pair needs wires 0 and 1, so its slice ends at 2, past
             // the single wire given.
             Harness h;
             const VarId v = h.add_variable("t", tuple);
             LoweringContext& context = h.make();
             const VarId vars[] = {v};
             reseat_variables(context, vars, new_wires(context, 1));
         },
         "range end index 2 out of range for slice of length 1"},
        {"let without variables",
         [&]
         {
             // The value is fine and only the list of variables is empty, so there is nothing to
             // bind the result to.
             Harness h;
             const ExprId e = h.add_expr(Literal{ElementVec::from_elements({1.0f})});
             (void)lower_statement(h.make(), Let{e, {}});
         },
         "let binding must have at least one variable"},
        {"store into unknown memory",
         [&]
         {
             // The function has no memories at all, so even id 0 is unknown.
             Harness h;
             const ExprId e = h.add_expr(Literal{ElementVec::from_elements({1.0f})});
             (void)lower_statement(h.make(), Store{MemoryId(0), e});
         },
         "typecheck rejects undefined memories"},
        {"call without signature",
         [&]
         {
             // The harness leaves the signature table empty, so the lookup fails for whichever
             // function id the call names.
             Harness h;
             const ExprId e = h.add_expr(Call{{}, std::nullopt, {}, FunctionId(5), std::nullopt});
             (void)lower_statement(h.make(), Eval{e});
         },
         "typecheck resolves every call target"},
        {"function without outputs",
         [&]
         {
             // The output list has one entry, but an empty tuple flattens to no wires, so the MIR
             // function would be left with no return type.
             HirFunction empty;
             empty.outputs = {Ty::tuple({}, Timing::uniform)};
             (void)lower_function(empty, typecheck::TypeTable{}, {});
         },
         "function returns at least one value: EmptyReturnTypesError"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), c.expected);
    }
}

} // namespace hir_lower_context_test
} // namespace tarnel::hir::lower::test
