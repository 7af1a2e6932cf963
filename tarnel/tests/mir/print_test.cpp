// Golden test of the MIR text dump: a small function with a memory, a branch and a join, a segmented call
// and an event emission, printed and compared whole.

#include "tarnel/src/mir/print.h"

#include <gtest/gtest.h>

namespace tarnel::mir
{
namespace mir_print_test
{

// Builds functions by hand through MirFunction and compares their whole printed text, so a changed
// space or number fails the test. Value, block and memory numbers follow the order of the
// new_value, declare_block and new_memory calls, which makes that order part of the expected text.
// One function covers control flow, calls and state, a table covers single operands, and a second
// function covers the reductions, conversions and the switch.
PortType atom(PrimitiveType element, ops::Width width, Timing timing)
{
    return ops::AtomType{element, width, timing};
}

Operand value(ValueId id)
{
    return Value{id};
}

// Values are created in the order the text numbers them: x is %0, gate %1, loaded %2, scaled %3,
// incoming %4, called %5, silent %6 and joined %7. A new value added in the middle shifts all
// later numbers.
MirFunction small_function()
{
    const PortType f32_stream = atom(PrimitiveType::f32, std::nullopt, Timing::stream);
    const PortType f32_uniform = atom(PrimitiveType::f32, std::nullopt, Timing::uniform);
    MirFunction f("gain", {f32_stream});

    const ValueId x = f.new_value(f32_stream);
    // The name is printed only where the value is defined; uses print the bare %0. The gate is
    // left unnamed to show the plain form.
    f.name_value(x, "x");
    const ValueId gate = f.new_value(atom(PrimitiveType::bool_, std::nullopt, Timing::uniform));
    f.inputs = {x, gate};
    const MirMemoryId level = f.new_memory(ElementVec::from_elements({0.5f}));
    f.memory(level).name = "level";

    // All blocks are declared before any is defined, because the branch and the jumps refer to
    // blocks further down. Declaration order gives bb0 to bb4.
    const BlockId entry = f.declare_block();
    const BlockId then_block = f.declare_block();
    const BlockId else_block = f.declare_block();
    const BlockId join = f.declare_block();
    const BlockId removed = f.declare_block();

    const ValueId loaded = f.new_value(f32_uniform);
    const ValueId scaled = f.new_value(f32_stream);
    // The operator's signature takes AtomType while values take PortType, so the two types are
    // spelled out again here.
    const ops::AtomType stream_f32{PrimitiveType::f32, std::nullopt, Timing::stream};
    const ops::AtomType uniform_f32{PrimitiveType::f32, std::nullopt, Timing::uniform};
    ops::Operator mul(ops::Mul{ops::ElementWiseSignature{{stream_f32, uniform_f32}, stream_f32}});
    // The fields are parameters, instructions, name and terminator. The Branch lists both targets,
    // then the arguments for each, then the condition, which the text puts first: branch %1 then
    // bb1(%3) else bb2(). The Apply's state key 0 does not appear in its line, unlike the call's
    // key 11.
    Block entry_block{
        {},
        {Load{level, loaded}, Apply{{value(x), value(loaded)}, {scaled}, mul, StateKey(0)},
         EmitEvent{Operand(Const{ElementVec::from_elements({std::int32_t{0}}), Timing::uniform}),
                   std::nullopt, Origin{OriginItem{1, {0xab, 0x01}, 7}}}},
        f.unique_block_name("entry"),
        Branch{then_block, else_block, {value(scaled)}, {}, Operand(value(gate))}};
    // Checks each definition on its own, so a refused block is reported directly as well as
    // through a text difference.
    EXPECT_TRUE(f.define_block(entry, entry_block).ok());

    // Parameter of the then block; the entry's branch passes scaled to it, so %3 arrives as %4.
    const ValueId incoming = f.new_value(f32_stream);
    const ValueId called = f.new_value(f32_stream);
    // The segment prints its offset, its length and its inits, with an absent init shown as none.
    // The shared state key 11 is the one the join block resets.
    Call call{CallSegment(SegmentLength{},
                          Operand(Const{ElementVec::from_elements({std::int32_t{4}}), Timing::uniform}),
                          {std::nullopt}, 1),
              {value(incoming), Param{ParamId(3)}},
              {called},
              {},
              FunctionId(2),
              StateKey(11)};
    EXPECT_TRUE(
        f.define_block(then_block,
                       Block{{incoming}, {call}, f.unique_block_name("then"), Jump{join, {value(called)}}})
            .ok());

    // The else block takes no parameters and makes its own value, so the two jumps hand the join
    // %5 or %6.
    const ValueId silent = f.new_value(f32_stream);
    EXPECT_TRUE(
        f.define_block(
             else_block,
             Block{{},
                   {Copy{Operand(Const{ElementVec::from_elements({0.0f, -1.5f}), Timing::stream}), silent}},
                   f.unique_block_name("else"),
                   Jump{join, {value(silent)}}})
            .ok());

    const ValueId joined = f.new_value(f32_stream);
    f.name_value(joined, "out");
    EXPECT_TRUE(f.define_block(join, Block{{joined},
                                           {ResetState{StateKey(11)}},
                                           f.unique_block_name("join"),
                                           Return{{value(joined)}}})
                    .ok());
    // The live join block asks for its name first and keeps it plain in the expected text; this
    // block asks for the same name afterwards.
    EXPECT_TRUE(f.define_block(removed, Block{{}, {}, f.unique_block_name("join"), Return{{value(x)}}}).ok());
    // Removal leaves an empty slot, printed as "bb4: empty", and the other blocks keep their
    // numbers.
    f.remove_block(removed);
    return f;
}

TEST(PrintFunction, MatchesGoldenText)
{
    // The raw string opens on the first printed line and closes after a newline, so the dump must
    // end with exactly one newline.
    const char* expected = R"(function "gain"(%0 "x": f32 stream, %1: bool uniform) -> (f32 stream) entry bb0
  memory mem0 "level" = f32 [0.5]
bb0 "entry":
  %2: f32 uniform = load mem0
  %3: f32 stream = apply Mul(%0, %2)
  emit_event const i32 [0] uniform origin [1:ab010000000000000000000000000000:7]
  branch %1 then bb1(%3) else bb2()
bb1 "then"(%4: f32 stream):
  %5: f32 stream = call fn2(%4, param 3) segment(offset segment_length, length const i32 [4] uniform, inits [none]) shared_state 11
  jump bb3(%5)
bb2 "else":
  %6: f32 stream = copy const f32 [0.0, -1.5] stream
  jump bb3(%6)
bb3 "join"(%7 "out": f32 stream):
  reset_state 11
  return (%7)
bb4: empty
)";
    EXPECT_EQ(print_function(small_function()), expected);
}

TEST(PrintFunction, OperandsAndPortTypes)
{
    struct Case
    {
        const char* name;
        Operand operand;
        const char* expected;
    };
    // A width of 1 prints as i32<1>, whereas an absent width prints as plain i32. The structured
    // port is given no timing here, yet its text ends in event.
    const Case cases[] = {
        {"UnitConst", Const{ElementVec::unit(1), Timing::uniform}, "const () x1 uniform"},
        {"BoolConst", Const{ElementVec::from_elements({true, false}), Timing::uniform},
         "const bool [true, false] uniform"},
        {"SampleRate", SampleRate{Timing::stream}, "sample_rate stream"},
        {"AtomEmptyEvent", EmptyEvent{atom(PrimitiveType::i32, 1, Timing::event)},
         "empty_event i32<1> event"},
        {"StructuredEmptyEvent",
         EmptyEvent{PortType::structured({{PrimitiveType::i32, std::nullopt}, {PrimitiveType::f32, 2}})},
         "empty_event {i32, f32<2>} event"},
    };
    for (const Case& c : cases)
    {
        // Names the failing row; the loop goes on after a mismatch, so one run shows them all.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(print_operand(c.operand), c.expected);
    }
}

// Covers value instructions and Switch in one block. Creation order again fixes the numbers, from
// s as %0 to stream as %7.
TEST(PrintFunction, SwitchAndValueOps)
{
    const PortType i32_uniform = atom(PrimitiveType::i32, std::nullopt, Timing::uniform);
    const PortType f32_stream = atom(PrimitiveType::f32, std::nullopt, Timing::stream);
    MirFunction f("pick", {i32_uniform});
    const ValueId s = f.new_value(f32_stream);
    const ValueId i = f.new_value(i32_uniform);
    f.inputs = {s, i};
    const ValueId first = f.new_value(atom(PrimitiveType::f32, std::nullopt, Timing::uniform));
    const ValueId at = f.new_value(atom(PrimitiveType::f32, std::nullopt, Timing::uniform));
    const ValueId found = f.new_value(i32_uniform);
    const ValueId wide = f.new_value(atom(PrimitiveType::f32, 4, Timing::uniform));
    const ValueId cast = f.new_value(atom(PrimitiveType::i32, 4, Timing::uniform));
    const ValueId stream = f.new_value(atom(PrimitiveType::f32, std::nullopt, Timing::stream));
    const Operand zero = Const{ElementVec::from_elements({0.0f}), Timing::uniform};
    const BlockId entry = f.declare_block();
    // The block has no name, so its header is just bb0. The memory is created while the Store is
    // being built, yet it prints above the blocks as mem0. Every switch target is the block
    // itself, which keeps the function to one block, and the arm for 2 passes %1 to show how
    // arguments print.
    Block block{
        {},
        {ReduceLast{value(s), zero, first}, ReduceAt{value(s), value(i), zero, at},
         FindFirst{value(s), value(first), found}, Splat{value(at), wide, 4},
         Cast{value(wide), hir::Atom{PrimitiveType::i32, 4}, cast}, ToStream{value(first), stream},
         Store{value(at), f.new_memory(ElementVec::from_elements({1.0f}))}},
        std::nullopt,
        Switch{entry,
               {MirSwitchArm{{}, Scalar::i32(-1), entry}, MirSwitchArm{{value(i)}, Scalar::i32(2), entry}},
               {},
               Operand(value(i))}};
    // Ends the test if the block is refused, since comparing the text would then say nothing
    // useful.
    ASSERT_TRUE(f.define_block(entry, block).ok());
    // The default target comes first in the Switch but last in its printed line.
    const char* expected = R"(function "pick"(%0: f32 stream, %1: i32 uniform) -> (i32 uniform) entry bb0
  memory mem0 = f32 [1.0]
bb0:
  %2: f32 uniform = reduce_last %0 fallback const f32 [0.0] uniform
  %3: f32 uniform = reduce_at %0 index %1 fallback const f32 [0.0] uniform
  %4: i32 uniform = find_first %0 comparand %2
  %5: f32<4> uniform = splat %3 x4
  %6: i32<4> uniform = cast %5 to i32<4>
  %7: f32 stream = to_stream %2
  store %3 to mem0
  switch %1 [-1 -> bb0(), 2 -> bb0(%1)] default bb0()
)";
    EXPECT_EQ(print_function(f), expected);
}

} // namespace mir_print_test
} // namespace tarnel::mir
