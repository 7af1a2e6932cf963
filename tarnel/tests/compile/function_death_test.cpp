// Every broken guarantee the function and instruction compilers stop on, with its exact message.

#include "base/testing/stop_pattern.h"
#include "tarnel/tests/compile/function_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarnel_test::codegen
{
namespace compile_function_death_test
{

using vessik_testing::stop_pattern;

// `run` builds and compiles the broken function only when called, so making the list stops
// nothing. `message` is the text the stop must print, and `name` labels the case in a failure.
struct StopCase
{
    const char* name;
    std::function<void()> run;
    std::string message;
};

// Compiles a function returning `returned` with output type `output`.
void compile_returning(PortType output, Operand returned, std::vector<mir::Instruction> instructions = {})
{
    // Builds the smallest function that can hold the operand: one block that runs `instructions`,
    // if there are any, and returns it. The compile result is discarded because the stop has to
    // happen during the call.
    MirBuilder b({std::move(output)});
    b.define(b.blocks(1)[0], {}, std::move(instructions), mir::Return{{std::move(returned)}});
    ContextTables tables;
    (void)compile(tables, b.finish());
}

std::vector<StopCase> stop_cases()
{
    return {
        {"UndeclaredParameter", [] { compile_returning(f32_uniform, mir::Param{ParamId(99)}); },
         "typecheck should have rejected undeclared parameter"},
        {"CalleeOutsideTheModule",
         []
         {
             // The fresh tables have no pipelines at all, so looking up function 9 fails whatever
             // its signature.
             MirBuilder b({f32_uniform});
             ValueId result = b.value(f32_uniform);
             b.define(b.blocks(1)[0], {}, {call(FunctionId(9), {}, {result})}, mir::Return{{val(result)}});
             ContextTables tables;
             (void)compile(tables, b.finish());
         },
         "no entry found for key"},
        {"StructuredEventWithoutFields", [] { compile_returning(PortType::structured({}), f32(0)); },
         "a structured event needs at least one field"},
        {"EventAtomWithoutLanes",
         [] { compile_returning(atom(PrimitiveType::f32, Timing::event, 0), f32(0)); },
         "an event atom needs at least one payload lane, got 0"},
        {"StreamConstantWiderThanAChannelCount",
         []
         {
             // 70000 channels exceed the 65535 that a 16-bit count can hold. The next case uses
             // the same width with uniform timing, which stops with a different message that names
             // the count.
             std::vector<float> wide(70000, 1.0f);
             compile_returning(f32_stream, mir::Const{ElementVec::from_elements(std::span<const float>(wide)),
                                                      Timing::stream});
         },
         "a stream constant of more than u16::MAX channels has no element type"},
        {"UniformConstantWiderThanAChannelCount",
         []
         {
             std::vector<float> wide(70000, 1.0f);
             compile_returning(
                 f32_uniform,
                 mir::Const{ElementVec::from_elements(std::span<const float>(wide)), Timing::uniform});
         },
         "a constant of 70000 channels exceeds the 65535 channels an element type can carry"},
        {"JumpToABlockNeverDefined",
         []
         {
             // Two blocks are allocated but only the first is defined, and its jump makes the
             // second reachable from the entry.
             MirBuilder b({f32_uniform});
             std::vector<BlockId> blocks = b.blocks(2);
             b.define(blocks[0], {}, {}, mir::Jump{blocks[1], {}});
             ContextTables tables;
             (void)compile(tables, b.function());
         },
         "every block the entry reaches is defined in the function"},
    };
}

TEST(FunctionCompilerDeathTest, StopsWithTheExactMessage)
{
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.name);
        // The death test runs the case in a child process, so the stop ends only the child and the
        // loop goes on. A case that returns normally is reported as a failure.
        EXPECT_DEATH(c.run(), stop_pattern(c.message));
    }
}

} // namespace compile_function_death_test
} // namespace tarnel_test::codegen
