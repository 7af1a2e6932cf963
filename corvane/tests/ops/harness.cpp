// The harness's table of engine kinds and one processor stage's run. Test thread.

#include "corvane/tests/ops/harness.h"

#include "base/testing/alloc_counter.h"
#include "corvane/src/ops/kinds.h"

#include <algorithm>
#include <mutex>

namespace corvane_test
{
tarnel::run::EngineKinds test_engine_kinds()
{
    // One table for the whole test binary: the build tests' programs run on it too.
    return corvane::ops::engine_kinds();
}

void install_test_engine_kinds()
{
    static std::once_flag once;
    // The once flag lets any number of tests ask for the table while the install itself runs a
    // single time.
    std::call_once(once, [] { tarnel::run::install_engine_kinds(test_engine_kinds()); });
}

Processor processor_of(const tarnel::ops::Operator& op, float rate, std::uint64_t max_block)
{
    tarnel::run::EngineContext engine{max_block, rate};
    return op.processor(tarnel::run::BuildContext{engine});
}

ProcessorRun::ProcessorRun(Processor processor, float rate)
    : processor_(std::move(processor)), arena_(1 << 16), context_(arena_, 8, 4)
{
    // A processor without a state signature leaves state_ null, and process() then receives a null
    // state.
    if (processor_.state_signature().has_value())
        state_ = ProcessorState::new_state(processor_);
    host_.sample_period = 1.0f / rate;
    context_.host = &host_;
    // block() writes its range into the top call frame, so one has to be pushed before the first
    // block runs.
    context_.call_stack.push(tarnel::run::CallFrame{std::nullopt, tarnel::run::PipelineIndex{0}, {}});
}

RunResult ProcessorRun::block(std::span<const DataRef> inputs, std::span<DataMut> outputs, std::size_t start,
                              std::size_t end)
{
    tarnel::run::ProcessorCtx ctx{inputs, start, end, outputs, start, end};
    context_.call_stack.back().segment = {start, end};
    // Scratch memory from the previous block is released here, so nothing taken from the arena may
    // be kept across blocks.
    arena_.reset();
    vessik_testing::ScopedForbidAllocation forbid;
    return processor_.process(ctx, state_.get(), context_);
}

RunResult ProcessorRun::run(std::span<const DataRef> inputs, std::span<DataMut> outputs, std::size_t frames,
                            std::size_t block_frames)
{
    // The last block is shortened to fit: 1000 frames in blocks of 512 run as [0, 512) and [512,
    // 1000). `block_frames` must be above zero or `start` never advances, and zero frames succeed
    // without a call.
    for (std::size_t start = 0; start < frames; start += block_frames)
    {
        RunResult result = block(inputs, outputs, start, std::min(frames, start + block_frames));
        if (!result)
            return result;
    }
    return {};
}

} // namespace corvane_test
