// The execution plan against plain interpretation: random well-typed programs (random_program.h), each
// compiled once and run over the same blocks with the same awkward inputs by two runners, one using the
// program's plan and one interpreting every stage. Outputs match bit for bit block after block (memories
// carry state across blocks), and so does a last run missing an input: both fail with the same error, call
// stacks and stage indices included, or both succeed alike.

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/tests/compile/random_program.h"
#include "tarnel/tests/compile/random_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace
{

using namespace tarnel;
using namespace random_run;
using random_program::Kind;

constexpr std::uint32_t seed_count = 80;
constexpr std::size_t max_frames = 512;

// Both runs alike: success or the same error text, the same stage last run and the same output bits.
void expect_same_run(const RunResult& planned, const RunResult& plain, const Runner& planned_run,
                     const Runner& plain_run, const std::vector<HostData>& planned_out,
                     const std::vector<HostData>& plain_out)
{
    ASSERT_EQ(planned.ok(), plain.ok())
        << (planned.ok() ? debug_text(plain.error()) : debug_text(planned.error()));
    if (!plain.ok())
    {
        EXPECT_EQ(debug_text(planned.error()), debug_text(plain.error()));
    }
    EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
    for (std::size_t o = 0; o < plain_out.size(); ++o)
        ASSERT_EQ(planned_out[o].bits(), plain_out[o].bits()) << "output " << o;
}

// Runs one block through both runners; `missing` leaves out that many of the last inputs.
void run_block(random_program::Random& random, const random_program::FunctionShape& shape,
               Runner& planned_run, Runner& plain_run, std::size_t frames, std::size_t missing)
{
    std::vector<HostData> inputs;
    for (const Kind& kind : shape.params)
        inputs.push_back(input_data(random, kind, frames));
    std::vector<io::DataRef> refs;
    for (std::size_t i = 0; i + missing < inputs.size(); ++i)
        refs.push_back(inputs[i].ref(frames));
    std::vector<HostData> planned_out;
    std::vector<HostData> plain_out;
    for (const Kind& kind : shape.outputs)
    {
        planned_out.push_back(output_data(kind, frames));
        plain_out.push_back(output_data(kind, frames));
    }
    std::vector<io::DataMut> planned_views;
    std::vector<io::DataMut> plain_views;
    for (std::size_t o = 0; o < shape.outputs.size(); ++o)
    {
        planned_views.push_back(planned_out[o].mut(frames));
        plain_views.push_back(plain_out[o].mut(frames));
    }
    RunResult planned = planned_run.run(refs, planned_views, frames);
    RunResult plain = plain_run.run(refs, plain_views, frames);
    expect_same_run(planned, plain, planned_run, plain_run, planned_out, plain_out);
}

// The plan's stage count for the seed's program.
std::size_t check_seed(std::uint32_t seed)
{
    random_program::Generated generated = random_program::generate(seed);
    auto lowered = hir::lower::lower_module(generated.module);
    EXPECT_TRUE(lowered.ok()) << lowered.error();
    if (!lowered.ok())
        return 0;
    mir::MirModule module = std::move(*lowered);
    mir::opt::optimise_module(module, mir::opt::SimplifyOptions{});
    compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(module, compile::EngineSetting{max_frames, 48000.0f}, {});
    EXPECT_TRUE(program.ok()) << compile::debug_text(program.error());
    if (!program.ok())
        return 0;

    const ExecutionPlan plan(*program);
    const PipelineIndex entry = program->function_map.at(hir::FunctionId(generated.entry));
    Runner planned_run(*program, entry, &plan);
    Runner plain_run(*program, entry);
    random_program::Random random(seed ^ 0x51ed270bu);
    const random_program::FunctionShape& shape = generated.shapes.at(generated.entry);
    const std::vector<std::size_t> block_frames{512, 1, 512, 2 + random.below(509), 512};
    for (std::size_t block = 0; block < block_frames.size(); ++block)
    {
        SCOPED_TRACE(testing::Message() << "block " << block << " of " << block_frames[block] << " frames");
        run_block(random, shape, planned_run, plain_run, block_frames[block], 0);
        if (testing::Test::HasFatalFailure())
            return 0;
    }
    if (!shape.params.empty())
    {
        SCOPED_TRACE("a run missing its last input");
        run_block(random, shape, planned_run, plain_run, 64, 1);
    }
    return plan.planned_stages();
}

TEST(PlanDifferential, PlannedRunsMatchInterpretationBitForBit)
{
    std::size_t planned = 0;
    for (std::uint32_t seed = 1; seed <= seed_count; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        planned += check_seed(seed);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // The programs exercise the plan, not only the interpreter both runners share.
    EXPECT_GT(planned, 0u);
}

} // namespace
} // namespace tarnel_test
