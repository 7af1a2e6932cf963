// Copy propagation: chains collapse in one run, while cycles, copies across port types and copies of
// operands other than constants and values stay.

#include "tarnel/src/mir/opt/copy_prop.h"

#include "tarnel/tests/mir/opt/mir_builder.h"

namespace tarnel::mir::opt::test
{
namespace mir_opt_copy_prop_test
{

// Builder functions make small MIR functions, and the cases table pairs each with the text that
// must be printed after the pass and the number of changes it must report. The parameterised test
// hands a row to expect_rewrite, which prints the function, runs the pass, then compares the
// returned count and the new text. Uses are redirected to the source of a copy, but the copies
// themselves stay in the function, so the expected texts still list them. Rows expecting
// `unchanged` are compared with the text printed before the run.
class CopyPropTable : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(CopyPropTable, RewritesUses)
{
    expect_rewrite(CopyProp(), GetParam());
}

MirFunction chain()
{
    FunctionBuilder f({i32_uniform});
    const ValueId z = f.input(i32_uniform);
    const ValueId y = f.value(i32_uniform);
    const ValueId x = f.value(i32_uniform);
    const ValueId sum = f.value(i32_uniform);
    const BlockId entry = f.blocks(1)[0];
    // Three operands change: the second copy's source y becomes z, and both inputs of the Add
    // become z. The first copy already reads z, so it adds nothing to the count.
    f.define(
        entry, {},
        {Copy{val(z), y}, Copy{val(y), x}, apply(uniform_op<ops::Add>(i32_uniform), {val(x), val(y)}, {sum})},
        Return{{val(sum)}});
    return f.finish();
}

MirFunction constant_into_terminators()
{
    FunctionBuilder f({i32_uniform});
    const ValueId c = f.value(bool_uniform);
    const ValueId k = f.value(i32_uniform);
    const std::vector<BlockId> b = f.blocks(3);
    const ValueId p = f.value(i32_uniform);
    // The edge argument k and the condition c are two of the three changes. The condition becomes
    // a constant, yet both targets stay, because folding the branch is not this pass's work.
    f.define(b[0], {}, {Copy{boolean(true), c}, Copy{i32(7), k}}, Branch{b[1], b[2], {val(k)}, {}, val(c)});
    f.define(b[1], {p}, {}, Return{{val(p)}});
    // The third change: k is read directly in another block than the one that copies it, so
    // propagation must reach across blocks.
    f.define(b[2], {}, {}, Return{{val(k)}});
    return f.finish();
}

// The sources of a and b lead only to each other, so following them never reaches a value to
// substitute. The first copy also reads b before the second defines it, which is why the row is
// marked malformed.
MirFunction cycle()
{
    FunctionBuilder f({i32_uniform});
    const ValueId a = f.value(i32_uniform);
    const ValueId b = f.value(i32_uniform);
    const ValueId c = f.value(i32_uniform);
    const BlockId entry = f.blocks(1)[0];
    // c leads into the cycle, so it is left out with it.
    f.define(entry, {}, {Copy{val(b), a}, Copy{val(a), b}, Copy{val(a), c}}, Return{{val(c)}});
    return f.finish();
}

MirFunction across_types()
{
    FunctionBuilder f({atom(PrimitiveType::i32, Timing::uniform, 2)});
    const ValueId x = f.input(i32_uniform);
    const ValueId wide = f.value(atom(PrimitiveType::i32, Timing::uniform, 2));
    const BlockId entry = f.blocks(1)[0];
    // Returning x in place of wide would hand back an operand whose type differs from the declared
    // output, so the use must keep reading the copy.
    f.define(entry, {}, {Copy{val(x), wide}}, Return{{val(wide)}});
    return f.finish();
}

MirFunction other_operand_kinds()
{
    FunctionBuilder f({i32_uniform, f32_uniform});
    const ValueId length = f.value(i32_uniform);
    const ValueId rate = f.value(f32_uniform);
    const ValueId param = f.value(f32_uniform);
    const ValueId sum = f.value(f32_uniform);
    const BlockId entry = f.blocks(1)[0];
    // All three copied values are read again, by the Add or by the Return, so a wrongly recorded
    // copy would show up in both the text and the change count.
    f.define(entry, {},
             {Copy{SegmentLength{}, length}, Copy{SampleRate{Timing::uniform}, rate},
              Copy{Param{ParamId(1)}, param},
              apply(uniform_op<ops::Add>(f32_uniform), {val(rate), val(param)}, {sum})},
             Return{{val(length), val(sum)}});
    return f.finish();
}

MirFunction every_position()
{
    // One copied value read from each operand position a use can take.
    FunctionBuilder f({i32_uniform});
    const ValueId source = f.input(i32_uniform);
    const ValueId x = f.value(i32_uniform);
    const ValueId called = f.value(i32_uniform);
    const ValueId stream = f.value(atom(PrimitiveType::i32, Timing::stream));
    const ValueId first = f.value(i32_uniform);
    const ValueId at = f.value(i32_uniform);
    const ValueId found = f.value(i32_uniform);
    const ValueId cast = f.value(f32_uniform);
    const MirMemoryId memory = f.function().new_memory(ElementVec::from_elements({std::int32_t{0}}));
    const std::vector<BlockId> b = f.blocks(3);
    // The call alone has four reads of x: the segment's offset, length and initial value, and the
    // one argument.
    Call call{CallSegment(val(x), val(x), {val(x)}, 1), {val(x)}, {called}, {}, FunctionId(4), std::nullopt};
    // The 16 changes are 4 in the call, 1 in ToStream, 1 in ReduceFirst, 2 in ReduceAt, 1 in
    // FindFirst, 1 in Cast, 2 in EmitEvent, 1 in Store, 2 in the Switch (arm argument and
    // selector) and 1 in the last block's Return. The reductions also read `stream`, which no Copy
    // defines, so that operand stays.
    f.define(b[0], {},
             {Copy{val(source), x}, call, ToStream{val(x), stream}, ReduceFirst{val(stream), val(x), first},
              ReduceAt{val(stream), val(x), val(x), at}, FindFirst{val(stream), val(x), found},
              Cast{val(x), hir::Atom{PrimitiveType::f32, std::nullopt}, cast}, EmitEvent{val(x), val(x), {}},
              Store{val(x), memory}},
             Switch{b[2], {MirSwitchArm{{val(x)}, Scalar::i32(1), b[1]}}, {}, val(x)});
    const ValueId p = f.value(i32_uniform);
    f.define(b[1], {p}, {}, Return{{val(p)}});
    f.define(b[2], {}, {}, Return{{val(x)}});
    return f.finish();
}

// Printed ids follow the order in which a builder creates its values, so reordering the input and
// value calls renumbers the expected text. The number after the text counts rewritten operands,
// not instructions.
const PassCase cases[] = {
    {"ChainCollapsesOntoFirstSource", chain,
     "function \"f\"(%0: i32 uniform) -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  %1: i32 uniform = copy %0\n"
     "  %2: i32 uniform = copy %0\n"
     "  %3: i32 uniform = apply Add(%0, %0)\n"
     "  return (%3)\n",
     3},
    {"ConstantsReachTerminators", constant_into_terminators,
     "function \"f\"() -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  %0: bool uniform = copy const bool [true] uniform\n"
     "  %1: i32 uniform = copy const i32 [7] uniform\n"
     "  branch const bool [true] uniform then bb1(const i32 [7] uniform) else bb2()\n"
     "bb1(%2: i32 uniform):\n"
     "  return (%2)\n"
     "bb2:\n"
     "  return (const i32 [7] uniform)\n",
     3},
    {"CycleIsLeftAlone", cycle, unchanged, 0, malformed},
    {"CopyAcrossPortTypesIsLeftAlone", across_types, unchanged, 0, malformed},
    {"CopiesOfBuiltInsAreNotRecorded", other_operand_kinds, unchanged, 0},
    {"EveryOperandPositionIsRewritten", every_position,
     "function \"f\"(%0: i32 uniform) -> (i32 uniform) entry bb0\n"
     "  memory mem0 = i32 [0]\n"
     "bb0:\n"
     "  %1: i32 uniform = copy %0\n"
     "  %2: i32 uniform = call fn4(%0) segment(offset %0, length %0, inits [%0])\n"
     "  %3: i32 stream = to_stream %0\n"
     "  %4: i32 uniform = reduce_first %3 fallback %0\n"
     "  %5: i32 uniform = reduce_at %3 index %0 fallback %0\n"
     "  %6: i32 uniform = find_first %3 comparand %0\n"
     "  %7: f32 uniform = cast %0 to f32\n"
     "  emit_event %0 payload %0\n"
     "  store %0 to mem0\n"
     "  switch %0 [1 -> bb1(%0)] default bb2()\n"
     "bb1(%8: i32 uniform):\n"
     "  return (%8)\n"
     "bb2:\n"
     "  return (%0)\n",
     16},
};

// case_name turns the row's name into the test's suffix, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CopyPropTable, ::testing::ValuesIn(cases), case_name);

} // namespace mir_opt_copy_prop_test
} // namespace tarnel::mir::opt::test
