/*
 * Takes one HIR function through lowering, optimisation and compilation, then runs it in blocks
 * against a single run state held for the object's lifetime.
 */
#include "corvane/tests/build/hir_run.h"

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace corvane_test
{

std::optional<HirRun> HirRun::build(tarnel::hir::HirFunction function, std::size_t block, float rate)
{
    // The constructor looks the pipeline up under the same id 1, so the two must change together.
    tarnel::hir::HirModule module;
    module.declare_function(tarnel::hir::FunctionId(1));
    module.define_function(tarnel::hir::FunctionId(1), std::move(function));
    auto lowered = tarnel::hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        ADD_FAILURE() << lowered.error();
        return std::nullopt;
    }
    tarnel::mir::opt::optimise_module(*lowered, tarnel::mir::opt::SimplifyOptions{});
    tarnel::compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*lowered, tarnel::compile::EngineSetting{block, rate}, {});
    if (!program.ok())
    {
        ADD_FAILURE() << tarnel::compile::debug_text(program.error());
        return std::nullopt;
    }
    return HirRun(std::move(*program), block);
}

// Members initialise in declaration order, and pipeline_ and state_ read program_, so it must stay
// declared first.
HirRun::HirRun(tarnel::program::Program program, std::size_t block)
    : program_(std::make_unique<tarnel::program::Program>(std::move(program))),
      pipeline_(program_->function_map.at(tarnel::hir::FunctionId(1))),
      state_(std::make_unique<tarnel::run::RunState>(
          tarnel::run::RunState::create(*program_, program_->pipeline(pipeline_)))),
      machine_(std::make_unique<tarnel_test::MachineRun>()), block_(block)
{
}

tarnel::run::RunResult HirRun::run(std::vector<tarnel::run::io::DataRef> inputs,
                                   std::vector<tarnel::run::io::DataMut> outputs, std::size_t frames)
{
    // Only this call hands over the views, so it must come before any run_prepared; with zero
    // frames it still runs, over the empty range [0, 0).
    tarnel::run::RunResult result = machine_->run(*program_, pipeline_, *state_, std::move(inputs),
                                                  std::move(outputs), 0, std::min(frames, block_));
    // Bounds are absolute frames: 150 frames in blocks of 64 run as [0, 64), [64, 128) and [128,
    // 150). A block of zero would never advance start.
    for (std::size_t start = block_; result.ok() && start < frames; start += block_)
        result =
            machine_->run_prepared(*program_, pipeline_, *state_, start, std::min(frames, start + block_));
    return result;
}

} // namespace corvane_test
