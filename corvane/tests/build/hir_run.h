#pragma once
// Test harness of the build's tests: one HIR function lowered, optimised, compiled and run by the run
// machine over consecutive blocks, so that emitted nodes are checked by the values they compute. Test thread.

#include "tarnel/src/hir/module.h"
#include "tarnel/tests/run/machine_harness.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace corvane_test
{

// A uniform I32 input view over `values` (one per channel), which must outlive it.
inline tarnel::run::io::DataRef uniform_i32(const std::vector<std::int32_t>& values)
{
    return tarnel::run::io::DataRef::uniform(
        tarnel::run::io::ElementSlice::of(std::span<const std::int32_t>(values)));
}

// The function as function 1 of a module of its own, compiled for blocks of `block` frames at `rate` Hz.
class HirRun
{
public:
    // A failing lowering or compilation is reported as a test failure and gives nothing.
    static std::optional<HirRun> build(tarnel::hir::HirFunction function, std::size_t block = 64,
                                       float rate = 48000.0f);

    // Frames [0, frames) of the views in consecutive blocks, the state kept between blocks; the first
    // failing block ends the run.
    tarnel::run::RunResult run(std::vector<tarnel::run::io::DataRef> inputs,
                               std::vector<tarnel::run::io::DataMut> outputs, std::size_t frames);

private:
    HirRun(tarnel::program::Program program, std::size_t block);

    std::unique_ptr<tarnel::program::Program> program_;
    tarnel::program::PipelineIndex pipeline_;
    std::unique_ptr<tarnel::run::RunState> state_;
    std::unique_ptr<tarnel_test::MachineRun> machine_;
    std::size_t block_;
};

} // namespace corvane_test
