// The engine's store apply: each request with the changes it reports, and the restarts and change lists the
// requests share.

#include "backend/src/audio_engine/audio_engine.h"

#include "backend/src/audio_engine/messages.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <variant>

namespace backend::audio_engine
{
namespace
{

using Request = AudioEngineRequest;
using Change = AudioEngineChange;
using workspace::project::Project;
using workspace::project::messages::fill;

// Routes each request to its apply overload, which updates the engine and answers with the changes
// to publish. An empty optional means the request had no effect, while an error means a project it
// needs is not open. Reports from the loop are matched against the current run id before they
// touch anything. Starts and restarts end in refresh_state and stops in report_inactive; both
// empty the voice map and read the state and device error, so these must be settled first.
const Project* find_open(const OpenProjects& projects, const protocol::ProjectId& id)
{
    auto found = projects.find(id);
    return found == projects.end() ? nullptr : &found->second;
}

// The pointer leads into the caller's map, so it holds only while that project stays open.
base::Result<const Project*, AudioEngineError> open_project(const OpenProjects& projects,
                                                            const protocol::ProjectId& id)
{
    const Project* project = find_open(projects, id);
    if (project == nullptr)
        return base::fail(AudioEngineError{AudioEngineError::ProjectNotFound{id}});
    return project;
}

// False while inactive too, so reports that arrive after a stop are dropped like those of an
// earlier run.
bool is_current_run(const EngineState& state, LoopRunId run_id)
{
    return state.active() != nullptr && state.active()->run_id == run_id;
}

} // namespace

AudioEngineOutcome AudioEngine::sync(const AudioEngineRequest& request, const OpenProjects& projects)
{
    // Overload resolution picks the handler from the alternative's type, so a new request kind
    // needs its own apply before this compiles.
    return std::visit([&](const auto& kind) { return apply(kind, projects); }, request.value);
}

AudioEngineOutcome AudioEngine::apply(const Request::ActivateProject& request, const OpenProjects& projects)
{
    auto project = open_project(projects, request.project);
    if (!project.ok())
        return base::fail(project.error());
    // Taken only once the project is found: a refused request leaves the rate waiting, while a
    // failed start uses it up. A rate of 48000 set while inactive is passed to activate here and
    // then reported as no longer pending.
    const std::optional<std::uint32_t> pending = std::exchange(pending_sample_rate, std::nullopt);
    if (activate(request.project, *project.value(), pending) == ActivateOutcome::already_active)
        return std::optional<AudioEngineChanges>();
    // A failed start reports the same list: no project, and the device error the start left.
    AudioEngineChanges changes = refresh_state();
    if (pending)
        changes.push_back(Change{Change::PendingSampleRateChanged{std::nullopt}});
    return std::optional(std::move(changes));
}

AudioEngineOutcome AudioEngine::apply(const Request::SetOutputDevice& request, const OpenProjects& projects)
{
    // The same device only when both id and name are equal.
    if (request.device == output_device)
        return std::optional<AudioEngineChanges>();
    return restart_with(output_device, request.device, projects);
}

AudioEngineOutcome AudioEngine::apply(const Request::SetDeviceSampleRate& request,
                                      const OpenProjects& projects)
{
    const EngineState::Active* active = state.active();
    if (active == nullptr)
    {
        // Nothing plays, so the rate can only be stored for the next activation; repeating the
        // stored rate reports nothing.
        if (pending_sample_rate == request.rate)
            return std::optional<AudioEngineChanges>();
        pending_sample_rate = request.rate;
        return std::optional(AudioEngineChanges{Change{Change::PendingSampleRateChanged{request.rate}}});
    }
    if (runtime->audio_loop().sample_rate() == request.rate)
        return std::optional<AudioEngineChanges>();
    // The rate applies to this start only. Later restarts for a device, buffer size or
    // configuration change pass none and take the device's own.
    return restart_active(projects, request.rate);
}

AudioEngineOutcome AudioEngine::apply(const Request::SetBufferSize& request, const OpenProjects& projects)
{
    // The settings write an unset size as 0; it means the device's own, as absent does.
    const std::optional<std::uint32_t> size =
        request.size == std::optional<std::uint32_t>(0) ? std::nullopt : request.size;
    // Compared after the 0 is mapped to none, so a request of 0 while the device's own size is in
    // use does not interrupt playback.
    if (size == buffer_size)
        return std::optional<AudioEngineChanges>();
    return restart_with(buffer_size, size, projects);
}

template <class Value>
AudioEngineOutcome AudioEngine::restart_with(Value& setting, Value value, const OpenProjects& projects)
{
    const EngineState::Active* active = state.active();
    // Copied before the restart, because a failed start leaves the engine inactive and the
    // project's id would be lost with the state.
    const std::optional<protocol::ProjectId> playing =
        active != nullptr ? std::optional(active->project) : std::nullopt;
    Value last = std::exchange(setting, std::move(value));
    AudioEngineOutcome outcome = restart(projects);
    // The fallback is only for a project that was playing and now is not. A refusal, a restart
    // that worked and an engine that was inactive from the start all return as they are, with the
    // new value kept.
    if (!outcome.ok() || !outcome.value() || !playing || state.active() != nullptr)
        return outcome;
    // The loop did not start on the new value. The engine keeps the last one that worked and plays on it
    // again, so that the device playing is the one it names; the page is told why the new one was refused.
    const std::optional<protocol::answer::OutputDeviceError> refused = device_error;
    // The old value must be back before activate runs, since the start reads the device and buffer
    // size from the engine.
    setting = std::move(last);
    AudioEngineChanges changes;
    // The first restart already emptied the voice map, so its VoiceEnded changes exist only in
    // this list and must be carried over. Its report of no active project is dropped, as the final
    // state follows. With voices 3 and 7 sounding and a fallback that works, the result is ended
    // 3, ended 7, the project with the refusal's error, then its load failures.
    for (Change& change : *outcome.value())
        if (std::holds_alternative<Change::VoiceEnded>(change.value))
            changes.push_back(std::move(change));
    // The restart found the project a moment ago.
    if (auto project = open_project(projects, *playing); project.ok())
        if (activate(*playing, *project.value(), std::nullopt) == ActivateOutcome::started)
            device_error = refused;
    AudioEngineChanges after = refresh_state();
    changes.insert(changes.end(), std::make_move_iterator(after.begin()),
                   std::make_move_iterator(after.end()));
    return std::optional(std::move(changes));
}

AudioEngineOutcome AudioEngine::apply(const Request::ProjectClosed& request, const OpenProjects&)
{
    // Closing a project that is not the playing one leaves the loop alone and reports nothing.
    if (!release(request.project))
        return std::optional<AudioEngineChanges>();
    return std::optional(report_inactive());
}

AudioEngineOutcome AudioEngine::apply(const Request::StreamFailed& request, const OpenProjects& projects)
{
    // A changed device configuration arrives as a stream error but calls for a restart, so it is
    // sorted out before the path that stops the run.
    if (std::holds_alternative<parvo::output::AudioStreamError::DeviceConfigChanged>(request.error.value))
        return restart_on_device_change(request.run_id, projects);
    // A late failure from run 4 must not stop run 5.
    if (!is_current_run(state, request.run_id))
        return std::optional<AudioEngineChanges>();
    // stop_run leaves the device error as it was, so the new one is set afterwards, and before
    // report_inactive copies it into the change. Switching to the system's default is offered only
    // when a specific device was chosen.
    stop_run();
    // The device-gone text is the stream error's own.
    device_error = protocol::answer::OutputDeviceError{
        request.error.text(),
        output_device ? std::optional(protocol::answer::OutputDeviceRemedy::use_system_default_device)
                      : std::nullopt};
    return std::optional(report_inactive());
}

AudioEngineOutcome AudioEngine::apply(const Request::DeviceChanged& request, const OpenProjects& projects)
{
    return restart_on_device_change(request.run_id, projects);
}

AudioEngineOutcome AudioEngine::apply(const Request::ProjectUpdated& request, const OpenProjects& projects)
{
    const Project* project = find_open(projects, request.project);
    // Unlike the other requests that name a project, a missing one is logged here and answered as
    // no change instead of refused.
    if (project == nullptr)
    {
        base::log::error(messages::log_target,
                         fill(messages::build_sync_project_missing, request.project.to_string()));
        return std::optional<AudioEngineChanges>();
    }
    return std::optional(load_failure_changes(request.project, sync_project(request.project, *project)));
}

AudioEngineOutcome AudioEngine::apply(const Request::ProjectRelocated& request, const OpenProjects& projects)
{
    auto project = open_project(projects, request.project);
    if (!project.ok())
        return base::fail(project.error());
    // When the failures did not change, the answer is an empty list, not an absent one.
    return std::optional(
        load_failure_changes(request.project, sync_folder(request.project, *project.value())));
}

AudioEngineOutcome AudioEngine::apply(const Request::RetryAssetLoad& request, const OpenProjects& projects)
{
    auto project = open_project(projects, request.project);
    if (!project.ok())
        return base::fail(project.error());
    const bool failed = std::any_of(load_failures.begin(), load_failures.end(),
                                    [&](const auto& failure) { return failure.asset == request.asset; });
    // run_build comes last so that short-circuiting hands the build over again only when the
    // project plays and this asset is among its failures.
    const bool changed = state.is_active_on(request.project) && failed && run_build(*project.value());
    return std::optional(load_failure_changes(request.project, changed));
}

AudioEngineOutcome AudioEngine::apply(const Request::VoiceStarted& request, const OpenProjects&)
{
    if (!is_current_run(state, request.run_id))
        return std::optional<AudioEngineChanges>();
    // A voice number already in the map takes the new clip, so one number has one entry and is
    // later ended once.
    voices.insert_or_assign(request.voice, request.clip);
    return std::optional(
        AudioEngineChanges{Change{Change::VoiceStarted{request.voice, request.clip, request.preview}}});
}

AudioEngineOutcome AudioEngine::apply(const Request::VoiceEnded& request, const OpenProjects&)
{
    // The run check must come first: voice numbers are matched alone in the map, so an old run's
    // report could otherwise erase a voice of the current one. Erasing nothing means the end was
    // already reported, for example by end_voices.
    if (!is_current_run(state, request.run_id) || voices.erase(request.voice) == 0)
        return std::optional<AudioEngineChanges>();
    return std::optional(AudioEngineChanges{Change{Change::VoiceEnded{request.voice}}});
}

AudioEngineOutcome AudioEngine::restart(const OpenProjects& projects)
{
    const EngineState::Active* active = state.active();
    if (active == nullptr)
    {
        // Clears the error and tests whether there was one in a single step. The empty
        // ActiveProjectChanged then tells subscribers that the error is gone.
        if (!std::exchange(device_error, std::nullopt))
            return std::optional<AudioEngineChanges>();
        return std::optional(AudioEngineChanges{Change{Change::ActiveProjectChanged{}}});
    }
    return restart_active(projects, std::nullopt);
}

AudioEngineOutcome AudioEngine::restart_on_device_change(LoopRunId run_id, const OpenProjects& projects)
{
    // Both StreamFailed and DeviceChanged can lead here for the same run. Once the first has
    // restarted the loop under a new run id, the second no longer matches and is dropped.
    if (!is_current_run(state, run_id))
        return std::optional<AudioEngineChanges>();
    base::log::info(messages::log_target, messages::device_config_changed);
    return restart_active(projects, std::nullopt);
}

AudioEngineOutcome AudioEngine::restart_active(const OpenProjects& projects,
                                               std::optional<std::uint32_t> rate)
{
    // The engine must be active, which the callers check, as active() is not tested here. The id
    // is copied because reactivate replaces the state it lives in.
    const protocol::ProjectId id = state.active()->project;
    auto project = open_project(projects, id);
    if (!project.ok())
        return base::fail(project.error());
    // The outcome is not needed: refresh_state reads the resulting state and device error, so
    // success and failure are reported the same way.
    reactivate(id, *project.value(), rate);
    return std::optional(refresh_state());
}

AudioEngineChanges AudioEngine::refresh_state()
{
    AudioEngineChanges changes = end_voices();
    const EngineState::Active* active = state.active();
    changes.push_back(
        Change{Change::ActiveProjectChanged{active ? std::optional(active->project) : std::nullopt,
                                            runtime->audio_loop().sample_rate(), device_error}});
    // Sent even when the list is empty, so that failures shown for the previous build are
    // replaced.
    if (active != nullptr)
        changes.push_back(Change{Change::LoadFailuresChanged{active->project, collect_load_failures()}});
    return changes;
}

AudioEngineChanges AudioEngine::report_inactive()
{
    AudioEngineChanges changes = end_voices();
    // The rate is given as none without asking the loop, since no run is left to have one.
    changes.push_back(Change{Change::ActiveProjectChanged{std::nullopt, std::nullopt, device_error}});
    return changes;
}

AudioEngineChanges AudioEngine::end_voices()
{
    AudioEngineChanges changes;
    for (const auto& [id, clip] : voices)
        changes.push_back(Change{Change::VoiceEnded{id}});
    // Clearing the map keeps a second call from reporting the same voices again, which
    // restart_with relies on when it joins two lists.
    voices.clear();
    return changes;
}

AudioEngineChanges AudioEngine::load_failure_changes(const protocol::ProjectId& project, bool changed) const
{
    if (!changed)
        return {};
    return {Change{Change::LoadFailuresChanged{project, collect_load_failures()}}};
}

} // namespace backend::audio_engine
