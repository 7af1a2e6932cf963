// Engine changes into their payload records.

#include "backend/src/mapping/engine_change_payload.h"

#include "base/src/overloaded.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace backend::mapping
{
namespace
{

namespace answer = protocol::answer;
using EngineChange = audio_engine::AudioEngineChange;

} // namespace

answer::AudioEngineChangePayload audio_engine_change_payload(const EngineChange& change)
{
    return std::visit(
        base::Overloaded{
            [](const EngineChange::ActiveProjectChanged& c)
            {
                return answer::AudioEngineChangePayload{
                    answer::ActiveProjectChangedPayload{c.project, c.sample_rate, c.error}};
            },
            [](const EngineChange::PendingSampleRateChanged& c) {
                return answer::AudioEngineChangePayload{
                    answer::PendingSampleRateChangedPayload{c.sample_rate}};
            },
            [](const EngineChange::VoiceStarted& c) {
                return answer::AudioEngineChangePayload{answer::VoiceStartedPayload{c.id, c.clip, c.preview}};
            },
            [](const EngineChange::VoiceEnded& c)
            { return answer::AudioEngineChangePayload{answer::VoiceEndedPayload{c.id}}; },
            [](const EngineChange::LoadFailuresChanged& c)
            {
                answer::LoadFailuresChangedPayload payload{c.project, {}};
                payload.failures.reserve(c.failures.size());
                std::transform(c.failures.begin(), c.failures.end(), std::back_inserter(payload.failures),
                               load_failure_view);
                return answer::AudioEngineChangePayload{std::move(payload)};
            },
        },
        change.value);
}

answer::AssetCheckFailure load_failure_view(const corvane::run::AssetLoadFailure& failure)
{
    answer::AssetCheckFailure view = failure;
    if (!answer::load_failure_has_reason(view.cause.kind))
        view.cause.reason.reset();
    return view;
}

} // namespace backend::mapping
