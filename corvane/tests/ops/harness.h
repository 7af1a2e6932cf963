#pragma once
// Test harness for Corvane's native processors, shared by the tests of every kind. Test thread.
//
// A processor test:
//   1. calls install_test_engine_kinds() first: Corvane's table, installed once per test process. No test
//      installs another table in the shared process (a second, different table stops); a test of installing
//      itself runs in a re-executed ("threadsafe") death-test child, where nothing is installed yet.
//   2. makes its processor as the compiler does: processor_of(Operator(tarnel::ops::Pan{true}), rate).
//   3. builds host views: HostStream and HostUniform of the run machine's harness, Events and EventBuffer of
//      the kernels' harness, uniform_ref below.
//   4. runs it with ProcessorRun: the stage's state (when the processor declares a signature), a RunHost
//   whose
//      sample period is 1 / rate, and Processor::process over consecutive frame ranges of the whole views,
//      each call inside ScopedForbidAllocation.
//   5. sweeps for_each_rate_and_block(): block sizes 1, 64, 512, 4096 and one drawn at random, at 44100 and
//      48000 Hz, comparing with a plain reference loop.

#include "base/testing/stop_pattern.h"
#include "corvane/src/ops/run_host.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/tests/std/kernel_harness.h"
#include "tarnel/tests/support/block_sizes.h"
#include "tarnel/tests/support/host_views.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test
{

using kernel_test::EventBuffer;
using kernel_test::Events;
using kernel_test::Values;
using tarnel::data_type::PrimitiveType;
using tarnel::run::Processor;
using tarnel::run::ProcessorState;
using tarnel::run::RunResult;
using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;
using tarnel_test::block_sizes;
using tarnel_test::HostStream;
using tarnel_test::HostUniform;
using vessik_testing::stop_pattern;

inline constexpr std::array<float, 2> rates{44100.0f, 48000.0f};

// The table the tests install: Corvane's engine kinds.
tarnel::run::EngineKinds test_engine_kinds();
// Installs test_engine_kinds(), once per process.
void install_test_engine_kinds();

// The processor the compiler makes of `op` at `rate`, for blocks of at most `max_block` frames.
Processor processor_of(const tarnel::ops::Operator& op, float rate,
                       std::uint64_t max_block = tarnel_test::max_block);

// A uniform input view over `values` (one value per channel), which must outlive it.
template <class T> DataRef uniform_ref(const std::vector<T>& values)
{
    return DataRef::uniform(tarnel::run::io::ElementSlice::of(std::span<const T>(values)));
}
template <class T> DataRef uniform_ref(const std::vector<T>&& values) = delete;

// One processor stage with what a voice's run gives it.
class ProcessorRun
{
public:
    explicit ProcessorRun(Processor processor, float rate = 48000.0f);

    // Processor::process over frames [start, end) of the views, nothing allocated meanwhile.
    RunResult block(std::span<const DataRef> inputs, std::span<DataMut> outputs, std::size_t start,
                    std::size_t end);
    // Frames [0, frames) in consecutive blocks of at most `block` frames; the first failing block ends it.
    RunResult run(std::span<const DataRef> inputs, std::span<DataMut> outputs, std::size_t frames,
                  std::size_t block);

    // The stage's processor replaced while its state carries over, as a program swap keeps the state of a
    // stage whose state signature did not change.
    void rebind(Processor processor) noexcept { processor_ = std::move(processor); }

    ProcessorState* state() noexcept { return state_.get(); }
    corvane::ops::RunHost& host() noexcept { return host_; }
    tarnel::run::RunContext& context() noexcept { return context_; }

private:
    Processor processor_;
    std::unique_ptr<ProcessorState> state_;
    corvane::ops::RunHost host_;
    tarnel::run::Arena arena_;
    tarnel::run::RunContext context_;
};

// Calls f(rate, block) for every rate and block size of the matrix, each under a trace naming both.
template <class F> void for_each_rate_and_block(F f)
{
    for (float rate : rates)
        for (std::size_t block : block_sizes())
        {
            SCOPED_TRACE("rate " + std::to_string(rate) + ", block " + std::to_string(block));
            f(rate, block);
        }
}

} // namespace corvane_test
