// The fake engine processors.

#include "corvane/tests/build/support/fake_engine_kinds.h"

#include "corvane/src/ops/kinds.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"
#include "tarnel/src/std/loops.h"

#include <memory>

namespace corvane_test
{

namespace
{

// The fake clock keeps no data between blocks, so reset has nothing to clear; the class exists to
// give the timeline clock a state of the type id it names.
class FakeClockState final : public tarnel::run::ProcessorState
{
public:
    tarnel::run::StateTypeId type_id() const noexcept override
    {
        return tarnel::run::state_type_ids::timeline_clock;
    }
    void reset() noexcept override {}
};

tarnel::run::RunResult process_fake_clock(const tarnel::run::Processor&, tarnel::run::ProcessorCtx& ctx,
                                          tarnel::run::ProcessorState*, tarnel::run::RunContext&) noexcept
{
    // A body distance of 3 gives 7, and -0.5 gives 0.
    tarnel::standard::loops::unary_map<float, float>(ctx,
                                                     [](float body) noexcept { return 2.0f * body + 1.0f; });
    return {};
}

std::unique_ptr<tarnel::run::ProcessorState> new_fake_clock_state(const tarnel::run::Processor&)
{
    return std::make_unique<FakeClockState>();
}

} // namespace

tarnel::run::EngineKinds engine_kinds_with_fakes()
{
    tarnel::run::EngineKinds kinds = corvane::ops::engine_kinds();
    // The table starts at first_kind, so a processor kind becomes an index by subtracting it.
    constexpr std::size_t clock =
        tarnel::run::Processor::timeline_clock_kind - tarnel::run::EngineKinds::first_kind;
    // An entry that Corvane already fills is left alone. The process function and the state
    // factory are replaced together, so one never runs with the other's counterpart.
    if (kinds.process[clock] == nullptr)
    {
        kinds.process[clock] = process_fake_clock;
        kinds.new_state[clock] = new_fake_clock_state;
    }
    return kinds;
}

} // namespace corvane_test
