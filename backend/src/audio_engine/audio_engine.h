#pragma once
// The audio engine: which open project plays, the runtime that carries its builds to the output device, and
// what the front end is told about playback (why the device cannot run, the load failures of the build last
// handed over). State thread, inside the AudioEngine store's mutation; nothing here waits for the audio
// thread, and a send the loop refuses forgets the handed build so that the next synchronisation hands
// everything over again.
//
// The caller passes the workspace's open projects in; the engine looks them up by id.

#include "audio_runtime/src/runtime/audio_runtime.h"
#include "backend/src/audio_engine/audio_engine_change.h"
#include "backend/src/audio_engine/audio_engine_error.h"
#include "backend/src/audio_engine/audio_engine_request.h"
#include "backend/src/protocol/answer/process_views.h"
#include "backend/src/protocol/project_id.h"
#include "backend/src/settings/settings.h"
#include "backend/src/workspace/project/project.h"
#include "base/src/result.h"
#include "corvane/src/run/load_failures.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace backend::audio_engine
{

using ParameterValues = std::unordered_map<std::uint64_t, corvane::run::AtomValue>;
// The workspace's open projects.
using OpenProjects = std::unordered_map<protocol::ProjectId, workspace::project::Project>;

struct EngineState
{
    struct Inactive
    {
        friend bool operator==(const Inactive&, const Inactive&) = default;
    };
    struct Active
    {
        protocol::ProjectId project;
        LoopRunId run_id = 0;
        friend bool operator==(const Active&, const Active&) = default;
    };
    std::variant<Inactive, Active> value;

    // The playing project, or null.
    const Active* active() const noexcept { return std::get_if<Active>(&value); }
    bool is_active_on(const protocol::ProjectId& project) const noexcept
    {
        return active() != nullptr && active()->project == project;
    }
};

// What the runtime was last given: the project's build generation then, and the parameter values it now
// holds, or none when that build failed to compile (so the same build is not tried again).
struct HandedBuild
{
    std::uint64_t generation = 0;
    std::optional<ParameterValues> values;
};

// The active project's folder and the asset resolver reading from it.
struct ProjectFolder
{
    std::filesystem::path path;
    std::shared_ptr<const wobrix::io::stream::pool::AssetFileSystem> resolver;
};

enum class ActivateOutcome : std::uint8_t
{
    already_active,
    started,
    failed,
};

struct AudioEngine
{
    EngineState state;
    std::unique_ptr<audio_runtime::runtime::AudioRuntime> runtime;
    std::optional<HandedBuild> handed_build;
    std::vector<corvane::run::AssetLoadFailure> load_failures;
    // None: the system's default device.
    std::optional<settings::OutputDevice> output_device;
    std::optional<ProjectFolder> project_folder;
    std::optional<protocol::answer::OutputDeviceError> device_error;
    std::optional<std::uint32_t> pending_sample_rate;
    std::map<VoiceId, corvane::document::ClipId> voices;
    // None: the device's own.
    std::optional<std::uint32_t> buffer_size;

    // Inactive, with the device and buffer size of the settings read at start.
    static AudioEngine create(std::unique_ptr<audio_runtime::runtime::AudioRuntime> runtime,
                              const settings::Settings& settings);

    // The store's apply: follows one request and answers what changed. Only a request naming a project that
    // is not open is refused; reports of the runtime never are, and those of an earlier loop run change
    // nothing.
    AudioEngineOutcome sync(const AudioEngineRequest& request, const OpenProjects& projects);
    // Follows a new device or buffer size: the playing project starts again on it; while inactive only a
    // standing device error is cleared.
    AudioEngineOutcome restart(const OpenProjects& projects);
    // Starts the run again when it is the current one, so that the loop follows the device's new
    // configuration.
    AudioEngineOutcome restart_on_device_change(LoopRunId run_id, const OpenProjects& projects);
    // After an activation: every known voice ended (ascending ids), the playing project with its rate and
    // device error, then its load failures when one plays.
    AudioEngineChanges refresh_state();
    // After the loop stopped: every known voice ended, then no project with the device error.
    AudioEngineChanges report_inactive();
    std::vector<corvane::run::AssetLoadFailure> collect_load_failures() const { return load_failures; }

    // The device identifier to open (none: the system's default), or not-connected for a stored id that
    // names no device of this system (logged).
    base::Result<std::optional<std::string>, parvo::output::AudioLoopError> resolve_output_device() const;

    // Starts the loop for the project (replacing a loop that plays another) and hands its build over. A
    // rate asks the device for exactly that rate; none takes the device's own. A failure leaves the engine
    // inactive with `device_error` set.
    ActivateOutcome activate(const protocol::ProjectId& id, const workspace::project::Project& project,
                             std::optional<std::uint32_t> rate);
    // False unless the project plays. The device error and the voices stay.
    bool release(const protocol::ProjectId& id);
    ActivateOutcome reactivate(const protocol::ProjectId& id, const workspace::project::Project& project,
                               std::optional<std::uint32_t> rate);

    // These three return true when the load failures changed.
    bool run_build(const workspace::project::Project& project);
    // Follows an edit of the playing project: a new build goes over whole, value edits as one batch of
    // parameter writes.
    bool sync_project(const protocol::ProjectId& id, const workspace::project::Project& project);
    // Follows the playing project to a new folder.
    bool sync_folder(const protocol::ProjectId& id, const workspace::project::Project& project);
    bool store_load_failures(const audio_runtime::runtime::LoadFailures& failures,
                             const corvane::document::Document& document);

    // Plays a preview note of a notes clip of the playing project, which the caller looked up (null: not
    // open). True when the loop took the note; a pitch or velocity that is not finite sends nothing.
    base::Result<bool, AudioEngineError> preview_note_on(const workspace::project::Project* active_project,
                                                         const corvane::document::ClipId& clip,
                                                         std::uint32_t key, float pitch,
                                                         float velocity) const;

private:
    AudioEngineOutcome apply(const AudioEngineRequest::ActivateProject& request,
                             const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::SetOutputDevice& request,
                             const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::SetDeviceSampleRate& request,
                             const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::SetBufferSize& request, const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::ProjectClosed& request, const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::StreamFailed& request, const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::DeviceChanged& request, const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::ProjectUpdated& request, const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::ProjectRelocated& request,
                             const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::RetryAssetLoad& request, const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::VoiceStarted& request, const OpenProjects& projects);
    AudioEngineOutcome apply(const AudioEngineRequest::VoiceEnded& request, const OpenProjects& projects);

    // Stores a new device or buffer size and restarts on it. When the playing project cannot start on it, the
    // last value is kept and the project plays on it again, its report carrying the refusal's device error.
    template <class Value>
    AudioEngineOutcome restart_with(Value& setting, Value value, const OpenProjects& projects);
    // Takes every known voice out, each reported ended.
    AudioEngineChanges end_voices();
    // The loop stopped and the run forgotten: inactive, with no build handed, no folder and no load
    // failures. The device error and the voices stay.
    void stop_run();
    // The run forgotten as by stop_run, for a loop that is already stopped.
    void forget_run();
    // The playing project started again at `rate` (none: the device's own), with the state it then has.
    AudioEngineOutcome restart_active(const OpenProjects& projects, std::optional<std::uint32_t> rate);
    // One LoadFailuresChanged for the project when the failures changed, else none.
    AudioEngineChanges load_failure_changes(const protocol::ProjectId& project, bool changed) const;
};

// The warning for a command the loop did not take; `what` is "build" or "parameter writes".
void log_loop_refusal(parvo::loop::SendResult refusal, std::string_view what);

// The values of `current` that `handed` lacks or holds differently, by key: floats differ unless they compare
// equal (a NaN always differs), values of different types always.
std::vector<audio_runtime::runtime::ParameterWrite> changed_parameter_values(const ParameterValues& handed,
                                                                             const ParameterValues& current);

// A fresh 64-bit trigger key from this thread's generator, seeded by the system.
std::uint64_t random_voice_id();

// The rate in kHz as the shortest decimal: "44.1", "48", "88.2".
std::string kilohertz_text(std::uint32_t rate);

// Why the loop could not start, as the user sees it, for the chosen device (none: the system's default).
protocol::answer::OutputDeviceError device_error_for(const parvo::output::AudioLoopError& error,
                                                     const std::optional<settings::OutputDevice>& device);

} // namespace backend::audio_engine
