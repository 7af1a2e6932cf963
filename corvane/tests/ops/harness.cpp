// The harness's table of engine kinds with its fakes, and one processor stage's run. Test thread.

#include "corvane/tests/ops/harness.h"

#include "base/testing/alloc_counter.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/kinds.h"
#include "corvane/src/ops/messages.h"

#include <algorithm>
#include <mutex>

namespace corvane_test
{
namespace
{

namespace ids = tarnel::run::state_type_ids;
namespace messages = corvane::ops::messages;
using tarnel::ops::OperatorKind;

// The empty state of a device effect not built yet: the kind's own state type, nothing in it.
template <OperatorKind K> class FakeState final : public ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type;
    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    void reset() noexcept override {}
};

template <OperatorKind K> constexpr tarnel::run::StateTypeId fake_state_type()
{
    switch (K)
    {
    case OperatorKind::filter:
        return ids::filter;
    case OperatorKind::compressor:
        return ids::compressor;
    case OperatorKind::chorus:
        return ids::chorus;
    case OperatorKind::flanger:
        return ids::flanger;
    case OperatorKind::delay:
        return ids::delay;
    case OperatorKind::tremolo:
        return ids::tremolo;
    case OperatorKind::distortion:
        return ids::distortion;
    default:
        return ids::bitcrusher;
    }
}

template <OperatorKind K> const tarnel::run::StateTypeId FakeState<K>::state_type = fake_state_type<K>();

template <OperatorKind K, const corvane::ops::KindTexts& Texts>
RunResult fake_process(const Processor&, tarnel::run::ProcessorCtx& ctx, ProcessorState* state,
                       tarnel::run::RunContext&) noexcept
{
    (void)corvane::ops::state_as<FakeState<K>>(state, Texts);
    corvane::ops::AudioPairs audio = corvane::ops::pair_audio(ctx, Texts);
    for (std::size_t c = 0; c < audio.count; ++c)
        for (std::size_t f = 0; f < audio.frames; ++f)
            audio.pairs[c].out[f] = audio.pairs[c].in[f];
    return {};
}

template <OperatorKind K> std::unique_ptr<ProcessorState> fake_state(const Processor&)
{
    return std::make_unique<FakeState<K>>();
}

template <OperatorKind K, const corvane::ops::KindTexts& Texts> void add_fake(tarnel::run::EngineKinds& kinds)
{
    std::size_t entry = tarnel::ops::code(K) - tarnel::run::EngineKinds::first_kind;
    if (kinds.process[entry] != nullptr)
        return;
    kinds.process[entry] = fake_process<K, Texts>;
    kinds.new_state[entry] = fake_state<K>;
}

} // namespace

tarnel::run::EngineKinds test_engine_kinds()
{
    tarnel::run::EngineKinds kinds = corvane::ops::engine_kinds();
    add_fake<OperatorKind::distortion, messages::distortion>(kinds);
    add_fake<OperatorKind::bitcrusher, messages::bitcrusher>(kinds);
    return kinds;
}

void install_test_engine_kinds()
{
    static std::once_flag once;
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
    if (processor_.state_signature().has_value())
        state_ = ProcessorState::new_state(processor_);
    host_.sample_period = 1.0f / rate;
    context_.host = &host_;
    context_.call_stack.push(tarnel::run::CallFrame{std::nullopt, tarnel::run::PipelineIndex{0}, {}});
}

RunResult ProcessorRun::block(std::span<const DataRef> inputs, std::span<DataMut> outputs, std::size_t start,
                              std::size_t end)
{
    tarnel::run::ProcessorCtx ctx{inputs, start, end, outputs, start, end};
    context_.call_stack.back().segment = {start, end};
    arena_.reset();
    vessik_testing::ScopedForbidAllocation forbid;
    return processor_.process(ctx, state_.get(), context_);
}

RunResult ProcessorRun::run(std::span<const DataRef> inputs, std::span<DataMut> outputs, std::size_t frames,
                            std::size_t block_frames)
{
    for (std::size_t start = 0; start < frames; start += block_frames)
    {
        RunResult result = block(inputs, outputs, start, std::min(frames, start + block_frames));
        if (!result)
            return result;
    }
    return {};
}

} // namespace corvane_test
