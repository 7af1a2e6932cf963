// The clip-core pieces' harness: lowering, optimising and compiling a module. Apart from the run, so that
// neither file carries every stage's headers.

#include "corvane/tests/build/core/support/core_run.h"

#include "corvane/tests/build/support/run_clip.h"

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"

#include <gtest/gtest.h>

namespace corvane_test
{

CompiledModule::CompiledModule(std::unique_ptr<tarnel::program::Program> program)
    : program_(std::move(program))
{
}
// The defaulted move leaves the source holding a null program_, and run() dereferences program_,
// so a moved-from module may only be destroyed.
CompiledModule::CompiledModule(CompiledModule&&) noexcept = default;

// Hands both lowering and compiling to lower_and_compile and adds no test failure of its own. An
// empty result means there is nothing to run.
std::optional<CompiledModule> CompiledModule::compile_numbered(const tarnel::hir::HirModule& module,
                                                               float sample_rate)
{
    std::optional<tarnel::program::Program> program =
        lower_and_compile(module, tarnel::compile::EngineSetting{max_block_frames, sample_rate}, true);
    if (!program)
        return std::nullopt;
    return CompiledModule(std::make_unique<tarnel::program::Program>(std::move(*program)));
}

CompiledModule::~CompiledModule() = default;

// Each stage that fails reports its error as a non-fatal test failure and ends the compile with an
// empty result, so callers test the optional before running it.
std::optional<CompiledModule> CompiledModule::compile(const tarnel::hir::HirModule& module, float sample_rate)
{
    auto lowered = tarnel::hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        ADD_FAILURE() << lowered.error();
        return std::nullopt;
    }
    // Optimises the lowered module in place, so this has to come before compile_module reads it.
    tarnel::mir::opt::optimise_module(*lowered, tarnel::mir::opt::SimplifyOptions{});
    tarnel::compile::ModuleCompiler compiler;
    auto program =
        compiler.compile_module(*lowered, tarnel::compile::EngineSetting{max_block_frames, sample_rate}, {});
    if (!program.ok())
    {
        ADD_FAILURE() << tarnel::compile::debug_text(program.error());
        return std::nullopt;
    }
    // The program lives on the heap, so its address stays the same when the CompiledModule is
    // moved.
    return CompiledModule(std::make_unique<tarnel::program::Program>(std::move(*program)));
}

} // namespace corvane_test
