// Tests of the module compiler: stable index assignment over a sequence of builds, the unbound-resource
// check, every compile error wrapped with its function, and the program's tables.

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/tests/compile/function_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnel_test::codegen
{
namespace compile_module_compiler_test
{

using compile::ModuleCompiler;
using program::PipelineIndex;

// Shared by the compiles in these tests; the 64 comes back as max_block_size in the program test
// further down.
const compile::EngineSetting engine{64, 48000.0f};

MirFunction returning(float value)
{
    // One block, no instructions, and a constant return: nothing here needs an input, a parameter
    // or a bound resource, so such a function can stand in wherever only its id matters.
    MirBuilder b({f32_uniform});
    b.define(b.blocks(1)[0], {}, {}, mir::Return{{f32(value)}});
    return b.finish();
}

// A function whose entry block declares a parameter: it never compiles.
MirFunction broken()
{
    MirBuilder b({f32_uniform});
    ValueId param = b.value(f32_uniform);
    // Returning the parameter means it is both defined and used, which leaves its place on the
    // entry block as the reason for the error the tests expect.
    b.define(b.blocks(1)[0], {param}, {}, mir::Return{{val(param)}});
    return b.finish();
}

// Builds a module of constant functions, each returning its own id as a float. No function calls
// another, so the ids alone decide what the compiler does with indices.
mir::MirModule module_of(std::vector<std::uint64_t> ids)
{
    mir::MirModule module;
    for (std::uint64_t id : ids)
        module.functions.emplace(FunctionId(id),
                                 std::make_shared<const mir::MirFunction>(returning(float(id))));
    return module;
}

// Pairs read {function id, pipeline index}. The result is compared as a whole map, so an extra or
// a missing function fails a test just as a wrong index does.
std::map<FunctionId, PipelineIndex>
indices(std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> pairs)
{
    std::map<FunctionId, PipelineIndex> out;
    for (const auto& [id, index] : pairs)
        out.emplace(FunctionId(id), PipelineIndex{index});
    return out;
}

// Keeps the given order, and the comparison is between vectors, so the order in which indices are
// released is checked as well as the set of them.
std::vector<PipelineIndex> index_list(std::vector<std::uint64_t> values)
{
    std::vector<PipelineIndex> out;
    for (std::uint64_t value : values)
        out.push_back(PipelineIndex{value});
    return out;
}

// One step of the sequence. Its expectations hold only after the steps before it, since indices
// and free slots carry over from build to build; inserting or reordering steps changes what later
// ones must expect.
struct Build
{
    std::vector<std::uint64_t> functions;
    std::map<FunctionId, PipelineIndex> expected;
    // Indices given up by functions that were in the previous build and are not in this one. An
    // index is listed even when a new function takes it in the same build, as 12 takes 0 from 5 in
    // the fourth step.
    std::vector<std::uint64_t> released;
    // The table does not shrink: when 9 leaves in the fifth step, slot 1 stays as an empty entry.
    // In the seventh, 12, 30 and 40 release 0, 1 and 2 in that order, so 5 takes 2 and leaves two
    // empty slots in front of it.
    std::vector<bool> filled; // per table slot: holds a pipeline
};

// Functions come, go and come back; released indices are taken most recent first, released in ascending id.
const std::vector<Build> sequence = {
    {{5}, indices({{5, 0}}), {}, {true}},
    {{5}, indices({{5, 0}}), {}, {true}},
    {{5, 9}, indices({{5, 0}, {9, 1}}), {}, {true, true}},
    {{9, 12}, indices({{9, 1}, {12, 0}}), {0}, {true, true}},
    {{12}, indices({{12, 0}}), {1}, {true, false}},
    {{12, 30, 40}, indices({{12, 0}, {30, 1}, {40, 2}}), {}, {true, true, true}},
    {{5}, indices({{5, 2}}), {0, 1, 2}, {false, false, true}},
    {{5, 12}, indices({{5, 2}, {12, 1}}), {}, {false, true, true}},
};

// Plays the whole sequence through one compiler, which holds the index assignment between builds,
// and returns the function map of each build. It uses EXPECT and a break because the fatal ASSERT
// macros cannot be used in a function that returns a value.
std::vector<std::map<FunctionId, PipelineIndex>> run_sequence()
{
    ModuleCompiler compiler;
    std::vector<std::map<FunctionId, PipelineIndex>> maps;
    for (std::size_t step = 0; step < sequence.size(); ++step)
    {
        SCOPED_TRACE("build " + std::to_string(step + 1));
        const Build& build = sequence[step];
        // No resources are bound, which is enough because functions from module_of use none.
        auto program = compiler.compile_module(module_of(build.functions), engine, {});
        EXPECT_TRUE(program.ok());
        // A failed result has no program to read, so the checks below must not be reached; later
        // steps would also start from the wrong assignment.
        if (!program)
            break;
        EXPECT_EQ(program->function_map, build.expected);
        EXPECT_EQ(program->released_pipeline_indices, index_list(build.released));
        std::vector<bool> filled;
        for (const auto& slot : program->pipelines)
            filled.push_back(slot.has_value());
        EXPECT_EQ(filled, build.filled);
        // Call depths are indexed like the pipeline table, so empty slots have an entry too.
        EXPECT_EQ(program->call_depths.size(), build.filled.size());
        maps.push_back(program->function_map);
    }
    return maps;
}

TEST(ModuleCompiler, KeepsIndicesStableAcrossBuildsAndReusesReleasedOnes)
{
    std::vector<std::map<FunctionId, PipelineIndex>> first = run_sequence();
    // The second run starts with a new compiler, so equal maps show that the assignment depends on
    // the sequence of builds alone.
    EXPECT_EQ(run_sequence(), first);
}

TEST(ModuleCompiler, IndexForTakesTheMostRecentlyReleasedIndexBeforeAFreshOne)
{
    ModuleCompiler compiler;
    ASSERT_TRUE(compiler.compile_module(module_of({1, 2}), engine, {}).ok());
    // After the first build 1 holds index 0 and 2 holds 1. Dropping 1 frees 0, which 3 takes as
    // the lowest new id; the free list is then empty and 4 gets the fresh index 2.
    auto program = compiler.compile_module(module_of({2, 3, 4}), engine, {});
    ASSERT_TRUE(program.ok());
    EXPECT_EQ(program->function_map, indices({{2, 1}, {3, 0}, {4, 2}}));
    // A function that already has an index keeps it. For the unknown 8 nothing released is left,
    // so the answer is 3, the next after 0, 1 and 2.
    EXPECT_EQ(compiler.index_for(FunctionId(2)), PipelineIndex{1});
    EXPECT_EQ(compiler.index_for(FunctionId(8)), PipelineIndex{3});
}

TEST(ModuleCompiler, AFailedCompileChangesNoIndex)
{
    ModuleCompiler compiler;
    ASSERT_TRUE(compiler.compile_module(module_of({5, 9}), engine, {}).ok());

    // This module both drops 5 and adds 12, so a compiler that updated its assignment before the
    // error was found would have released one index and handed out another.
    mir::MirModule failing = module_of({9});
    failing.functions.emplace(FunctionId(12), std::make_shared<const mir::MirFunction>(broken()));
    auto failed = compiler.compile_module(failing, engine, {});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(compile::debug_text(failed.error()),
              "Function { id: FunctionId(12), source: EntryBlockHasParams }");

    // Had the failed build released 5, it would now come back at a fresh index.
    auto again = compiler.compile_module(module_of({5, 9}), engine, {});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->function_map, indices({{5, 0}, {9, 1}}));
    // Had 12 kept an index from the failed build, this build without it would list that index as
    // released. Likewise a third table slot would mean that a fresh index had been used up.
    EXPECT_TRUE(again->released_pipeline_indices.empty());
    EXPECT_EQ(again->pipelines.size(), 2u);
}

// The asset number goes into the last byte of the id, so it shows as the final digits in error
// text and ids sort by it. The other fields are the same for every operator made here, leaving
// asset and load mode as the only differences.
ops::AudioOperator audio(std::uint8_t asset, ops::LoadMode mode = ops::InMemoryLoad{})
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = asset;
    return ops::AudioOperator{mode, base::Uuid(bytes), 0, 0, 0, 0, 48000, false};
}

MirFunction playing(std::vector<ops::AudioOperator> operators)
{
    MirBuilder b({f32_uniform});
    std::vector<mir::Instruction> instructions;
    // Each operator gets its own unit output and its own state key, counted from 1, so two uses of
    // the same asset remain separate instructions with separate state.
    for (std::size_t i = 0; i < operators.size(); ++i)
        instructions.push_back(apply(ops::Operator(operators[i]), {}, {b.value(unit)}, StateKey(i + 1)));
    b.define(b.blocks(1)[0], {}, std::move(instructions), mir::Return{{f32(0)}});
    return b.finish();
}

// Five operators make four distinct uses: the stream of asset 2 appears twice and counts once,
// while asset 2 in memory is a different key because the load mode is part of it. With 7 bound,
// three remain, and asset 1 leads although function 4 comes after function 3.
TEST(ModuleCompiler, ReportsEachUnboundResourceOnceInKeyOrderBeforeChangingAnything)
{
    ops::StreamLoad stream{50, 10, 20};
    mir::MirModule module;
    module.functions.emplace(FunctionId(3), std::make_shared<const mir::MirFunction>(
                                                playing({audio(2, stream), audio(7), audio(2, stream)})));
    module.functions.emplace(FunctionId(4),
                             std::make_shared<const mir::MirFunction>(playing({audio(1), audio(2)})));
    compile::BoundResources bound;
    // The bound value is null and 7 is still left out of the error: the check asks whether the key
    // is present, not what it holds.
    bound.emplace(ops::asset_use(audio(7)), nullptr);

    ModuleCompiler compiler;
    auto failed = compiler.compile_module(module, engine, bound);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(compile::debug_text(failed.error()),
              "UnboundResources { keys: {"
              "AssetUse { load_mode: InMemory, asset: AssetId(00000000-0000-0000-0000-000000000001) }, "
              "AssetUse { load_mode: InMemory, asset: AssetId(00000000-0000-0000-0000-000000000002) }, "
              "AssetUse { load_mode: Stream { prefetch_ms: 50, start_frame: 10, body_frame: 20 }, "
              "asset: AssetId(00000000-0000-0000-0000-000000000002) }} }");

    // Had the failed build assigned indices, 3 and 4 would have held 0 and 1, and releasing them
    // in that order would give 9 index 1. Index 0 shows that the resource check ran first.
    auto fresh = compiler.compile_module(module_of({9}), engine, {});
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh->function_map, indices({{9, 0}}));
}

TEST(ModuleCompiler, AssetUsesOrderByAssetThenModeThenStreamFields)
{
    auto key = [](std::uint8_t asset, ops::LoadMode mode) { return ops::asset_use(audio(asset, mode)); };
    // Neighbours differ in what decides. The large stream fields of asset 1 lose to the asset id,
    // and in-memory sorts before stream. {9, 1, 5} comes before {1, 2, 0} because the start frame,
    // the second field, is compared before the prefetch. The last two steps change only the body
    // frame, then only the prefetch.
    const std::vector<ops::AssetUse> ascending = {
        key(1, ops::StreamLoad{90, 90, 90}), key(2, ops::InMemoryLoad{}),
        key(2, ops::StreamLoad{9, 1, 5}),    key(2, ops::StreamLoad{1, 2, 0}),
        key(2, ops::StreamLoad{1, 2, 3}),    key(2, ops::StreamLoad{2, 2, 3}),
    };
    // Compares every pair in both directions and each key with itself, so the order must be strict
    // and must agree with equality; a key type used in sorted containers needs both.
    for (std::size_t i = 0; i < ascending.size(); ++i)
        for (std::size_t j = 0; j < ascending.size(); ++j)
        {
            SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
            EXPECT_EQ(ascending[i] < ascending[j], i < j);
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
        }
}

// One module that must fail, with the complete error text it must give. The module is a function
// so that it is built inside the test loop, under the trace that names the case.
struct ErrorCase
{
    const char* name;
    std::function<mir::MirModule()> module;
    std::string expected;
};

// Function 7 holds the fault; function 2 and 3 are plain callees.
mir::MirModule with_faulty(const std::function<void(MirBuilder&)>& write)
{
    // Pipeline indices go out in ascending id, so 2, 3 and 7 get 0, 1 and 2. The call cycle texts
    // below rely on this; another callee with a lower id would change them.
    mir::MirModule module = module_of({2, 3});
    MirBuilder b({f32_uniform});
    // The callback must define every block it creates and leave finishing to this function. It
    // runs before the return, so callbacks may capture locals by reference.
    write(b);
    module.functions.emplace(FunctionId(7), std::make_shared<const mir::MirFunction>(b.finish()));
    return module;
}

// Wraps an inner error in the block and function layers that surround it. Errors found for the
// function as a whole have no block layer, and those cases spell out their text instead.
std::string in_block(std::uint32_t block, const std::string& source)
{
    return "Function { id: FunctionId(7), source: Block { id: BlockId(" + std::to_string(block) +
           "), source: " + source + " } }";
}

std::vector<ErrorCase> all_error_cases()
{
    // Captured by value in the case that uses it, because that lambda is called after this
    // function has returned.
    const auto add = element_wise<ops::Add>(atom(PrimitiveType::f32));
    return {
        {"EntryBlockHasParams",
         []
         {
             mir::MirModule module = module_of({2});
             module.functions.emplace(FunctionId(7), std::make_shared<const mir::MirFunction>(broken()));
             return module;
         },
         "Function { id: FunctionId(7), source: EntryBlockHasParams }"},
        {"OperatorOperandOutsideTheValueTable",
         [add]
         {
             return with_faulty(
                 [&](MirBuilder& b)
                 {
                     // The sum is value 0 and the only one in the table, so 50 has no entry at
                     // all. The two cases that name a missing value go through define_unchecked;
                     // the others use define.
                     ValueId sum = b.value(f32_uniform);
                     b.blocks(1);
                     b.define_unchecked(BlockId(0), {apply(add, {val(ValueId(50)), f32(1)}, {sum})},
                                        mir::Return{{val(sum)}});
                 });
         },
         in_block(0, "Instruction { index: 0, source: ValueLookup(UndefinedValue { value: ValueId(50) }) }")},
        {"CopyOfAValueDefinedLater",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // Values are numbered in order of creation, inputs included: x is 0, a is 1,
                     // c is 2. The first copy is valid; the second reads c one instruction before
                     // it is written, hence index 1 and value 2.
                     ValueId x = b.input(f32_uniform);
                     ValueId a = b.value(f32_uniform);
                     ValueId c = b.value(f32_uniform);
                     b.define(b.blocks(1)[0], {},
                              {mir::Copy{val(x), a}, mir::Copy{val(c), a}, mir::Copy{val(x), c}},
                              mir::Return{{val(a)}});
                 });
         },
         in_block(0,
                  "Instruction { index: 1, source: Copy(ValueLookup(UseBeforeDef { value: ValueId(2) })) }")},
        {"SplatOfAWideConstant",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // The output has the three lanes the splat asks for, so the fault lies in the
                     // input: a splat spreads one scalar, and this constant already has three
                     // lanes.
                     ValueId wide = b.value(atom(PrimitiveType::f32, Timing::uniform, 3));
                     b.define(b.blocks(1)[0], {}, {mir::Splat{constant({1.0f, 2.0f, 3.0f}), wide, 3}},
                              mir::Return{{f32(0)}});
                 });
         },
         in_block(0, "Instruction { index: 0, source: Splat { source: InputNotScalar { lanes: 3 } } }")},
        {"SplatOfAValueDefinedLater",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // The value does exist in the table and is written by the next instruction,
                     // so the error is a use before definition and not an undefined value.
                     ValueId later = b.value(f32_uniform);
                     ValueId wide = b.value(atom(PrimitiveType::f32, Timing::uniform, 3));
                     b.define(b.blocks(1)[0], {}, {mir::Splat{val(later), wide, 3}, mir::Copy{f32(1), later}},
                              mir::Return{{val(wide)}});
                 });
         },
         in_block(0, "Instruction { index: 0, source: Splat { source: ValueLookup(UseBeforeDef { value: "
                     "ValueId(0) }) } }")},
        {"StoreOfAValueDefinedLater",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // Memories have ids of their own, so the value created next is still value 0.
                     mir::MirMemoryId memory = b.function().new_memory(ElementVec::from_elements<float>({0}));
                     ValueId later = b.value(f32_uniform);
                     b.define(b.blocks(1)[0], {}, {mir::Store{val(later), memory}, mir::Copy{f32(1), later}},
                              mir::Return{{val(later)}});
                 });
         },
         in_block(0, "Instruction { index: 0, source: Store { source: ValueLookup(UseBeforeDef { value: "
                     "ValueId(0) }) } }")},
        {"SharedStateKeyWithTwoCallees",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // The first call with a state key becomes its owner and fixes the callee. The
                     // second call uses key 4 for function 3 while the owner targets 2, so the
                     // error falls on instruction 1.
                     ValueId first = b.value(f32_uniform);
                     ValueId second = b.value(f32_uniform);
                     b.define(b.blocks(1)[0], {},
                              {call(FunctionId(2), {}, {first}, StateKey(4)),
                               call(FunctionId(3), {}, {second}, StateKey(4))},
                              mir::Return{{val(second)}});
                 });
         },
         in_block(0, "Instruction { index: 1, source: SharedStateKeyTargetMismatch { state_key: StateKey(4), "
                     "owner_target: FunctionId(2), current_target: FunctionId(3) } }")},
        {"EdgeArgumentDefinedLater",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // The value is written only in block 2, but block 1 already passes it along
                     // its jump. The error belongs to the block that sends the argument, and a
                     // terminator has no instruction index.
                     ValueId later = b.value(f32_uniform);
                     ValueId param = b.value(f32_uniform);
                     std::vector<BlockId> blocks = b.blocks(3);
                     b.define(blocks[0], {}, {}, mir::Jump{blocks[1], {}});
                     b.define(blocks[1], {}, {}, mir::Jump{blocks[2], {val(later)}});
                     b.define(blocks[2], {param}, {mir::Copy{f32(1), later}}, mir::Return{{val(param)}});
                 });
         },
         in_block(1, "Terminator(ValueLookup(UseBeforeDef { value: ValueId(0) }))")},
        {"ReturnOfAnUndefinedValue",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     b.blocks(1);
                     b.define_unchecked(BlockId(0), {}, mir::Return{{val(ValueId(3))}});
                 });
         },
         in_block(0, "Terminator(ValueLookup(UndefinedValue { value: ValueId(3) }))")},
        {"ValueWrittenOnOnlyOneSideOfABranch",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // The block lookup accepts the value, because block 1 writes it before block
                     // 3 reads it; only the path through block 2 leaves it unwritten, which the
                     // register check finds. Stages count through the blocks: the branch is 0,
                     // copy and jump are 1 and 2, the other jump is 3 and the return is 4. Inputs
                     // take no register, so the value is register 0.
                     ValueId condition = b.input(bool_uniform);
                     ValueId x = b.input(f32_uniform);
                     ValueId only_then = b.value(f32_uniform);
                     std::vector<BlockId> blocks = b.blocks(4);
                     b.define(blocks[0], {}, {}, mir::Branch{blocks[1], blocks[2], {}, {}, val(condition)});
                     b.define(blocks[1], {}, {mir::Copy{val(x), only_then}}, mir::Jump{blocks[3], {}});
                     b.define(blocks[2], {}, {}, mir::Jump{blocks[3], {}});
                     b.define(blocks[3], {}, {}, mir::Return{{val(only_then)}});
                 });
         },
         "Function { id: FunctionId(7), source: RegisterReadBeforeWrite { stage: 4, register: "
         "RegisterIndex(0) } }"},
        {"ResetOfAKeyNoCallShares",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // The only call carries no state key, so nothing in the function owns key 9
                     // for the reset to refer to.
                     ValueId result = b.value(f32_uniform);
                     b.define(b.blocks(1)[0], {},
                              {call(FunctionId(2), {}, {result}), mir::ResetState{StateKey(9)}},
                              mir::Return{{val(result)}});
                 });
         },
         "Function { id: FunctionId(7), source: ResetStateUnknownTarget { state_key: StateKey(9) } }"},
        {"FunctionCallingItself",
         []
         {
             return with_faulty(
                 [](MirBuilder& b)
                 {
                     // Function 7 has pipeline index 2, after the plain callees 2 and 3, and that
                     // is the index the error names.
                     ValueId result = b.value(f32_uniform);
                     b.define(b.blocks(1)[0], {}, {call(FunctionId(7), {}, {result})},
                              mir::Return{{val(result)}});
                 });
         },
         "Function { id: FunctionId(7), source: CallCycle { pipeline: PipelineIndex(2) } }"},
        {"TwoFunctionsCallingEachOther",
         []
         {
             mir::MirModule module = with_faulty(
                 [](MirBuilder& b)
                 {
                     ValueId result = b.value(f32_uniform);
                     b.define(b.blocks(1)[0], {}, {call(FunctionId(3), {}, {result})},
                              mir::Return{{val(result)}});
                 });
             // Function 3 now calls 7 while 7 calls 3. The cycle is reported once, against 3, the
             // lower id of the two, with its pipeline index 1.
             MirBuilder b({f32_uniform});
             ValueId result = b.value(f32_uniform);
             b.define(b.blocks(1)[0], {}, {call(FunctionId(7), {}, {result})}, mir::Return{{val(result)}});
             // A plain function 3 is already in the module and emplace would leave it there, so
             // the entry has to be replaced.
             module.functions.insert_or_assign(FunctionId(3),
                                               std::make_shared<const mir::MirFunction>(b.finish()));
             return module;
         },
         "Function { id: FunctionId(3), source: CallCycle { pipeline: PipelineIndex(1) } }"},
    };
}

TEST(ModuleCompiler, WrapsEveryFunctionErrorWithTheFunctionsId)
{
    for (const ErrorCase& c : all_error_cases())
    {
        SCOPED_TRACE(c.name);
        // A new compiler for each case keeps indices starting at 0, which the expected pipeline
        // indices depend on.
        ModuleCompiler compiler;
        auto compiled = compiler.compile_module(c.module(), engine, {});
        ASSERT_FALSE(compiled.ok());
        EXPECT_EQ(compile::debug_text(compiled.error()), c.expected);
    }
}

TEST(ModuleCompiler, ProgramCarriesParametersDepthsStageMapsAndAnnotations)
{
    mir::MirModule module;
    // Added in descending id on purpose: the program must list parameters in ascending id, so 3
    // gets index 0 and 8 gets index 1.
    module.params.emplace(ParamId(8), Scalar::f32(0.5f));
    module.params.emplace(ParamId(3), Scalar::i32(2));
    {
        MirBuilder b({f32_uniform});
        ValueId x = b.input(f32_uniform);
        ValueId scaled = b.value(f32_uniform);
        b.define(b.blocks(1)[0], {},
                 {apply(element_wise<ops::Mul>(atom(PrimitiveType::f32)), {val(x), mir::Param{ParamId(8)}},
                        {scaled})},
                 mir::Return{{val(scaled)}});
        // The callee is added first but has the higher id, so the index check below can tell id
        // order from insertion order.
        module.functions.emplace(FunctionId(20), std::make_shared<const mir::MirFunction>(b.finish()));
    }
    hir::Annotation note{5, {}, 6};
    {
        MirBuilder b({f32_uniform});
        ValueId result = b.value(f32_uniform);
        // The annotation sits on the value that receives the call's result, and has to be set
        // before finish hands over the function.
        b.function().value(result).annotation = note;
        b.define(b.blocks(1)[0], {}, {call(FunctionId(20), {f32(2)}, {result})}, mir::Return{{val(result)}});
        module.functions.emplace(FunctionId(10), std::make_shared<const mir::MirFunction>(b.finish()));
    }
    ModuleCompiler compiler;
    auto program = compiler.compile_module(module, engine, {});
    ASSERT_TRUE(program.ok()) << compile::debug_text(program.error());
    EXPECT_EQ(program->max_block_size, 64u);
    ASSERT_EQ(program->parameters.size(), 2u);
    EXPECT_EQ(program->parameters[0].id, ParamId(3));
    EXPECT_EQ(program->parameters[1].id, ParamId(8));
    EXPECT_EQ(program->parameter_indices,
              (std::map<ParamId, std::uint32_t>{{ParamId(3), 0}, {ParamId(8), 1}}));
    EXPECT_EQ(program->function_map, indices({{10, 0}, {20, 1}}));
    // Pipeline 1 is function 20. Its operand prints as param1, the position of parameter 8 in the
    // program's list, not its id.
    EXPECT_EQ(stage_texts(program->pipeline(PipelineIndex{1})),
              (std::vector<std::string>{"process Mul(in0, param1) -> (r0)", "return (r0)"}));
    // A depth counts the pipeline itself: function 10 calls 20, giving 2, and 20 calls nothing,
    // giving 1.
    EXPECT_EQ(program->call_depths, (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(program->function_stage_maps.size(), 2u);
    // The call is stage 0 of function 10, so the return that ends block 0 is stage 1.
    EXPECT_EQ(program->function_stage_maps.at(FunctionId(10)).terminator_to_stage.at(BlockId(0)), 1u);
    using Notes = std::map<program::StageOutputKey, hir::Annotation>;
    // The annotation has moved from a value to the place that produces it: pipeline 0, stage 0,
    // output 0, which is the first result of the call in function 10.
    EXPECT_EQ(program->value_annotations, (Notes{{program::StageOutputKey{PipelineIndex{0}, 0, 0}, note}}));
}

TEST(ModuleCompiler, AModuleWithoutParametersHasAnEmptyParameterList)
{
    ModuleCompiler compiler;
    // Constant functions bring no parameters along, so both the list and its index map must come
    // out empty while the compile still succeeds.
    auto program = compiler.compile_module(module_of({1}), engine, {});
    ASSERT_TRUE(program.ok());
    EXPECT_TRUE(program->parameters.empty());
    EXPECT_TRUE(program->parameter_indices.empty());
}

} // namespace compile_module_compiler_test
} // namespace tarnel_test::codegen
