#pragma once
// The audio engine: which open project plays, the runtime that carries its builds to the output device, and
// what the front end is told about playback (why the device cannot run, the load failures of the build last
// handed over). State thread; nothing here waits for the audio thread, and a send the loop refuses forgets
// the handed build so that the next synchronisation hands everything over again.
//
// The caller looks projects up in the workspace and passes them in.

#include "audio_runtime/src/runtime/audio_runtime.h"
#include "backend/src/audio_engine/audio_engine_error.h"
#include "backend/src/audio_engine/audio_engine_request.h"
#include "backend/src/protocol/answer/process_views.h"
#include "backend/src/settings/settings.h"
#include "backend/src/workspace/project/project.h"
#include "backend/src/workspace/project_id.h"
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

struct EngineState
{
    struct Inactive
    {
        friend bool operator==(const Inactive&, const Inactive&) = default;
    };
    struct Active
    {
        workspace::ProjectId project;
        LoopRunId run_id = 0;
        friend bool operator==(const Active&, const Active&) = default;
    };
    std::variant<Inactive, Active> value;

    // The playing project, or null.
    const Active* active() const noexcept { return std::get_if<Active>(&value); }
    bool is_active_on(const workspace::ProjectId& project) const noexcept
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

    // The device identifier to open (none: the system's default), or not-connected for a stored id that
    // names no device of this system (logged).
    base::Result<std::optional<std::string>, parvo::output::AudioLoopError> resolve_output_device() const;

    // Starts the loop for the project (replacing a loop that plays another) and hands its build over. A
    // rate asks the device for exactly that rate; none takes the device's own. A failure leaves the engine
    // inactive with `device_error` set.
    ActivateOutcome activate(const workspace::ProjectId& id, const workspace::project::Project& project,
                             std::optional<std::uint32_t> rate);
    // False unless the project plays. The device error and the voices stay.
    bool release(const workspace::ProjectId& id);
    ActivateOutcome reactivate(const workspace::ProjectId& id, const workspace::project::Project& project,
                               std::optional<std::uint32_t> rate);

    // These three return true when the load failures changed.
    bool run_build(const workspace::project::Project& project);
    // Follows an edit of the playing project: a new build goes over whole, value edits as one batch of
    // parameter writes.
    bool sync_project(const workspace::ProjectId& id, const workspace::project::Project& project);
    // Follows the playing project to a new folder.
    bool sync_folder(const workspace::ProjectId& id, const workspace::project::Project& project);
    bool store_load_failures(const audio_runtime::runtime::LoadFailures& failures,
                             const corvane::document::Document& document);

    // Plays a preview note of a notes clip of the playing project, which the caller looked up (null: not
    // open). True when the loop took the note.
    base::Result<bool, AudioEngineError> preview_note_on(const workspace::project::Project* active_project,
                                                         const corvane::document::ClipId& clip,
                                                         std::uint32_t key, float pitch, float velocity);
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
