// Cost of the optimisation step: a synthetic module of functions with an if, a while loop and ~100
// instructions each, and one function holding a long dead chain. Built as MIR directly; setup is outside
// the timed loop (each iteration optimises a fresh copy made while timing is paused).

#include "tarnel/src/mir/opt/pipeline.h"

#include <benchmark/benchmark.h>

namespace mir_opt_bench
{

using namespace tarnel;
using namespace tarnel::mir;

// Times the optimiser on MIR assembled by hand, without going through lowering. Two builders each
// create values, declare blocks, fill them and call finish last; the benchmarks wrap the results
// in a module and hand it to the shared timing loop. Throughput is counted in instructions before
// optimisation, so runs of different sizes can be compared directly.
const ops::AtomType i32_type{data_type::PrimitiveType::i32, std::nullopt, data_type::Timing::uniform};
const ops::AtomType bool_type{data_type::PrimitiveType::bool_, std::nullopt, data_type::Timing::uniform};

Operand int_const(std::int32_t v)
{
    return Const{data_type::ElementVec::from_elements({v}), data_type::Timing::uniform};
}

ops::Operator binary(bool add)
{
    ops::ElementWiseSignature signature{{i32_type, i32_type}, i32_type};
    return add ? ops::Operator(ops::Add{signature}) : ops::Operator(ops::Mul{signature});
}

// entry: ~40 arithmetic steps with copies and identities, branch on x < 0 to then/else joining in `join`,
// then a while loop counting to the input, each body step doing ~20 more operations.
MirFunction synthetic_function()
{
    MirFunction f("synthetic", {i32_type});
    const ValueId x = f.new_value(i32_type);
    f.inputs = {x};
    std::vector<BlockId> b;
    // Declared up front because terminators name blocks that are defined later, and the loop body
    // jumps back to its header. The indexes are 0 entry, 1 then, 2 else, 3 join, 4 loop header, 5
    // loop body, 6 exit.
    for (int i = 0; i < 7; ++i)
        b.push_back(f.declare_block());
    // Appends `steps` instructions to `out`, each reading the previous result, and returns the
    // last value. Of every four steps, a copy, a +0 and a *1 leave the value unchanged and only
    // the fourth, +i, alters it. Forty steps therefore hold ten real additions, 3 + 7 + ... + 39,
    // and yield x + 210.
    auto chain = [&](std::vector<Instruction>& out, ValueId from, int steps)
    {
        ValueId current = from;
        for (int i = 0; i < steps; ++i)
        {
            const ValueId next = f.new_value(i32_type);
            if (i % 4 == 0)
                out.push_back(Copy{Value{current}, next});
            else if (i % 4 == 1)
                out.push_back(Apply{{Value{current}, int_const(0)}, {next}, binary(true), StateKey(0)});
            else if (i % 4 == 2)
                out.push_back(Apply{{Value{current}, int_const(1)}, {next}, binary(false), StateKey(0)});
            else
                out.push_back(Apply{{Value{current}, int_const(i)}, {next}, binary(true), StateKey(0)});
            current = next;
        }
        return current;
    };
    ops::ElementWiseSignature compare{{i32_type, i32_type}, i32_type};
    std::vector<Instruction> entry;
    const ValueId a = chain(entry, x, 40);
    // The branch tests the end of the chain, not x itself, which keeps the chain's result in use.
    const ValueId negative = f.new_value(bool_type);
    entry.push_back(
        Apply{{Value{a}, int_const(0)}, {negative}, ops::Operator(ops::LessThan{compare}), StateKey(0)});
    (void)f.define_block(b[0],
                         Block{{}, std::move(entry), "entry", Branch{b[1], b[2], {}, {}, Value{negative}}});
    std::vector<Instruction> then_body;
    const ValueId t = chain(then_body, a, 10);
    (void)f.define_block(b[1], Block{{}, std::move(then_body), "then", Jump{b[3], {Value{t}}}});
    std::vector<Instruction> else_body;
    const ValueId e = chain(else_body, a, 10);
    (void)f.define_block(b[2], Block{{}, std::move(else_body), "else", Jump{b[3], {Value{e}}}});
    // Block parameter that merges the arms: each jump to the join passes its own arm's last value.
    const ValueId joined = f.new_value(i32_type);
    (void)f.define_block(b[3], Block{{joined}, {}, "join", Jump{b[4], {int_const(0), Value{joined}}}});
    // Loop state travels as block parameters. The join passes 0 and the joined value, and the body
    // passes the next counter and total. For x = 2, the entry gives 212, the else arm 222, and two
    // turns adding 55 each return 332. For x of 0 or less the body never runs.
    const ValueId counter = f.new_value(i32_type);
    const ValueId total = f.new_value(i32_type);
    const ValueId more = f.new_value(bool_type);
    (void)f.define_block(
        b[4],
        Block{{counter, total},
              {Apply{{Value{counter}, Value{x}}, {more}, ops::Operator(ops::LessThan{compare}), StateKey(0)}},
              "while_header",
              Branch{b[5], b[6], {}, {Value{total}}, Value{more}}});
    std::vector<Instruction> body;
    const ValueId stepped = chain(body, total, 20);
    const ValueId next = f.new_value(i32_type);
    body.push_back(Apply{{Value{counter}, int_const(1)}, {next}, binary(true), StateKey(0)});
    (void)f.define_block(b[5],
                         Block{{}, std::move(body), "while_body", Jump{b[4], {Value{next}, Value{stepped}}}});
    const ValueId result = f.new_value(i32_type);
    (void)f.define_block(b[6], Block{{result}, {}, "while_exit", Return{{Value{result}}}});
    f.finish();
    return f;
}

// Every product feeds only the next one and the function returns x, so just the last
// multiplication starts out unread. Removing it leaves the one before it unread, and so on back to
// the start.
MirFunction dead_chain(std::int64_t length)
{
    MirFunction f("dead_chain", {i32_type});
    const ValueId x = f.new_value(i32_type);
    f.inputs = {x};
    const BlockId entry = f.declare_block();
    std::vector<Instruction> body;
    ValueId current = x;
    for (std::int64_t i = 0; i < length; ++i)
    {
        const ValueId next = f.new_value(i32_type);
        body.push_back(Apply{{Value{current}, int_const(3)}, {next}, binary(false), StateKey(0)});
        current = next;
    }
    (void)f.define_block(entry, Block{{}, std::move(body), "entry", Return{{Value{x}}}});
    f.finish();
    return f;
}

void run(benchmark::State& state, const MirModule& prototype, std::int64_t instructions)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // Without a new copy, every iteration after the first would time a module that is already
        // optimised.
        MirModule module = prototype;
        state.ResumeTiming();
        opt::optimise_module(module, opt::SimplifyOptions{});
        benchmark::DoNotOptimize(module);
        benchmark::ClobberMemory();
    }
    // `instructions` is the size per iteration, so items per second stay level across arguments if
    // the cost grows linearly.
    state.SetItemsProcessed(state.iterations() * instructions);
}

void BM_optimise_synthetic_module(benchmark::State& state)
{
    MirModule module;
    std::int64_t instructions = 0;
    for (std::int64_t i = 0; i < state.range(0); ++i)
    {
        MirFunction function = synthetic_function();
        // Dereferencing is valid because the builder defines all seven blocks it declares. Each
        // function adds 83 instructions: 41 in the entry, 10 in each arm, 1 in the header and 21
        // in the body.
        for (const std::optional<Block>& block : function.blocks)
            instructions += static_cast<std::int64_t>(block->instructions.size());
        module.functions.emplace(FunctionId(static_cast<std::uint64_t>(i)),
                                 std::make_shared<const MirFunction>(std::move(function)));
    }
    run(state, module, instructions);
}
BENCHMARK(BM_optimise_synthetic_module)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_optimise_dead_chain(benchmark::State& state)
{
    MirModule module;
    module.functions.emplace(FunctionId(0), std::make_shared<const MirFunction>(dead_chain(state.range(0))));
    // The chain has one instruction per step, so its length serves as the instruction count.
    run(state, module, state.range(0));
}
BENCHMARK(BM_optimise_dead_chain)->Arg(250)->Arg(500)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace mir_opt_bench
