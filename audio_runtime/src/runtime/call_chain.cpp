// Event call chains checked against the program they resolve against; apart so that only this file reads the
// program's stage records.

#include "audio_runtime/src/runtime/report_handler.h"

#include "base/src/log.h"
#include "tarnel/src/program/program.h"

namespace audio_runtime::runtime
{

std::optional<std::vector<ScopeEntry>> resolve_call_chain(const tarnel::program::Program& program,
                                                          const AssembledEvent& event)
{
    using tarnel::program::Stage;
    std::vector<CallSiteWords> frames = event.chain;
    frames.push_back({event.place[0], event.place[1]});
    std::vector<ScopeEntry> scope;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        const tarnel::program::Pipeline* pipeline = program.find_pipeline(
            tarnel::program::PipelineIndex{static_cast<std::size_t>(frames[i].pipeline)});
        const Stage* stage = pipeline && frames[i].stage < pipeline->stages.size()
                                 ? &pipeline->stages[static_cast<std::size_t>(frames[i].stage)]
                                 : nullptr;
        const tarnel::hir::Origin* origin = nullptr;
        bool fits = false;
        if (stage && i + 1 < frames.size())
        {
            const auto* call = stage->as<Stage::Call>();
            fits = call && call->callee.value == frames[i + 1].pipeline;
            origin = call ? &call->origin : nullptr;
        }
        else if (stage)
        {
            const auto* emit = stage->as<Stage::EmitEvent>();
            fits = emit || stage->as<Stage::Process>();
            origin = emit ? &emit->origin : nullptr;
        }
        if (!fits)
        {
            base::log::warn(log_target, messages::chain_mismatch, {{"kind", event.event_id}});
            return std::nullopt;
        }
        if (origin)
            scope.insert(scope.end(), origin->items().begin(), origin->items().end());
    }
    return scope;
}

} // namespace audio_runtime::runtime
