// Activation, release and the hand-over of builds and parameter values to the audio runtime.

#include "backend/src/audio_engine/audio_engine.h"

#include "backend/src/audio_engine/messages.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/run/voice_preparation.h"
#include "tarnel/src/compile/module_compiler.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace backend::audio_engine
{
namespace
{

using audio_runtime::runtime::SetBuildError;
using parvo::output::AudioLoopError;
using protocol::answer::OutputDeviceError;
using protocol::answer::OutputDeviceRemedy;
using workspace::project::messages::fill;

std::optional<ProjectFolder> folder_of(const workspace::project::Project& project)
{
    const std::filesystem::path* folder = project.location.folder();
    if (folder == nullptr)
        return std::nullopt;
    return ProjectFolder{*folder, std::make_shared<corvane::document::storage::FolderReader>(*folder)};
}

// Floats are the same only when they compare equal, so a NaN is always new; other types by their bits.
bool same_value(const corvane::run::AtomValue& a, const corvane::run::AtomValue& b)
{
    using tarnel::data_type::PrimitiveType;
    if (a.element_type() != b.element_type())
        return false;
    if (a.element_type() == PrimitiveType::f32)
        return a.as_f32() == b.as_f32();
    if (a.element_type() == PrimitiveType::f64)
        return a.as_f64() == b.as_f64();
    return a == b;
}

std::string cause_text(const corvane::run::LoadFailureCause& cause)
{
    return corvane::document::debug_text(cause);
}

// The engine starts every loop with the runner's defaults: a 20 MiB scratch arena, 16 voice slots, then 8,
// 64, 64 and 1, and an event buffer factor of 512.
constexpr corvane::run::RunnerConfig fixed_config{};
static_assert(fixed_config.arena_bytes == 20'971'520 && fixed_config.voice_slots == 16 &&
              fixed_config.voice_params == 8 && fixed_config.stream_lanes == 64 &&
              fixed_config.extra_events == 64 && fixed_config.events_per_frame == 1 &&
              fixed_config.event_buffer_size == 512);

} // namespace

AudioEngine AudioEngine::create(std::unique_ptr<audio_runtime::runtime::AudioRuntime> runtime,
                                const settings::Settings& settings)
{
    AudioEngine engine;
    engine.runtime = std::move(runtime);
    engine.output_device = settings.output_device;
    if (settings.buffer_size != 0)
        engine.buffer_size = settings.buffer_size;
    return engine;
}

base::Result<std::optional<std::string>, AudioLoopError> AudioEngine::resolve_output_device() const
{
    if (!output_device)
        return std::optional<std::string>();
    const std::string& id = output_device->id;
    // ALSA names hold colons themselves, so only the first one splits.
    const std::size_t colon = id.find(':');
    std::string_view reason;
    if (colon == std::string::npos)
        reason = messages::no_colon;
    else if (std::string_view(id).substr(0, colon) != messages::alsa_host)
        reason = messages::other_host;
    else if (colon + 1 == id.size())
        reason = messages::empty_name;
    else
        return std::optional<std::string>(id.substr(colon + 1));
    base::log::warn(messages::log_target, fill(messages::unknown_device_id, id, reason));
    return base::fail(AudioLoopError{AudioLoopError::DeviceNotConnected{}});
}

ActivateOutcome AudioEngine::activate(const protocol::ProjectId& id,
                                      const workspace::project::Project& project,
                                      std::optional<std::uint32_t> rate)
{
    if (state.is_active_on(id))
        return ActivateOutcome::already_active;
    const std::string project_text = id.to_string();
    base::log::info(messages::log_target, fill(messages::activating, project_text));

    base::Result<LoopRunId, AudioLoopError> started = [&]() -> base::Result<LoopRunId, AudioLoopError>
    {
        auto device = resolve_output_device();
        if (!device.ok())
            return base::fail(device.error());
        parvo::output::SampleRateRequest request{parvo::output::SampleRateRequest::DeviceDefault{}};
        if (rate)
            request.value = parvo::output::SampleRateRequest::Required{*rate};
        return runtime->start(device.value(), request, buffer_size.value_or(0), fixed_config);
    }();
    if (!started.ok())
    {
        base::log::warn(messages::log_target, fill(messages::start_failed, project_text),
                        {{"error", started.error().text()}});
        // A failed start leaves no stream, but one that played before is stopped by the start itself.
        forget_run();
        device_error = device_error_for(started.error(), output_device);
        return ActivateOutcome::failed;
    }

    state = EngineState{EngineState::Active{id, started.value()}};
    device_error.reset();
    load_failures.clear();
    handed_build.reset();
    project_folder = folder_of(project);
    run_build(project);
    base::log::info(messages::log_target, fill(messages::activated, project_text));
    return ActivateOutcome::started;
}

bool AudioEngine::release(const protocol::ProjectId& id)
{
    if (!state.is_active_on(id))
        return false;
    base::log::info(messages::log_target, fill(messages::releasing, id.to_string()));
    stop_run();
    return true;
}

void AudioEngine::stop_run()
{
    runtime->stop();
    forget_run();
}

void AudioEngine::forget_run()
{
    state = EngineState{EngineState::Inactive{}};
    handed_build.reset();
    project_folder.reset();
    load_failures.clear();
}

ActivateOutcome AudioEngine::reactivate(const protocol::ProjectId& id,
                                        const workspace::project::Project& project,
                                        std::optional<std::uint32_t> rate)
{
    release(id);
    return activate(id, project, rate);
}

bool AudioEngine::run_build(const workspace::project::Project& project)
{
    const workspace::project::build::BuildSystem& system = project.build;
    if (!system.build)
    {
        base::log::error(messages::log_target, messages::no_build);
        handed_build.reset();
        return false;
    }
    ParameterValues values(system.pending_writes.begin(), system.pending_writes.end());
    auto taken = runtime->set_build(*system.build, values, project.document,
                                    project_folder ? project_folder->resolver : nullptr);
    if (taken.ok())
    {
        handed_build = HandedBuild{system.generation, std::move(values)};
        return store_load_failures(taken.value(), project.document);
    }
    return std::visit(
        base::Overloaded{
            [&](const SetBuildError::Loop& loop)
            {
                handed_build.reset();
                log_loop_refusal(loop.refusal, "build");
                return false;
            },
            [&](const SetBuildError::Compile& compile)
            {
                handed_build = HandedBuild{system.generation, std::nullopt};
                base::log::error(
                    messages::log_target, messages::compile_failed,
                    {{"error", compile.error ? tarnel::compile::debug_text(*compile.error) : std::string()}});
                return store_load_failures(compile.failures, project.document);
            },
        },
        taken.error().value);
}

bool AudioEngine::sync_project(const protocol::ProjectId& id, const workspace::project::Project& project)
{
    const workspace::project::build::BuildSystem& system = project.build;
    if (!state.is_active_on(id) || !system.build)
        return false;
    if (!handed_build || handed_build->generation != system.generation)
        return run_build(project);
    if (!handed_build->values)
        return false;

    ParameterValues& held = *handed_build->values;
    std::vector<audio_runtime::runtime::ParameterWrite> writes =
        changed_parameter_values(held, system.pending_writes);
    if (writes.empty())
        return false;
    for (const auto& write : writes)
        held.insert_or_assign(write.parameter_id, write.value);
    const parvo::loop::SendResult sent = runtime->send_parameter_writes(std::move(writes));
    if (sent != parvo::loop::SendResult::sent)
    {
        handed_build.reset();
        log_loop_refusal(sent, "parameter writes");
    }
    else
        base::log::debug(messages::log_target, "parameter writes handed over");
    return false;
}

bool AudioEngine::sync_folder(const protocol::ProjectId& id, const workspace::project::Project& project)
{
    if (!state.is_active_on(id))
        return false;
    const std::filesystem::path* folder = project.location.folder();
    const bool same = folder == nullptr
                          ? !project_folder.has_value()
                          : project_folder.has_value() && project_folder->path.compare(*folder) == 0;
    if (same)
        return false;
    project_folder = folder_of(project);
    return run_build(project);
}

bool AudioEngine::store_load_failures(const audio_runtime::runtime::LoadFailures& failures,
                                      const corvane::document::Document& document)
{
    std::vector<corvane::run::AssetLoadFailure> collected =
        corvane::run::LoadFailure::collect(failures, document);
    if (collected == load_failures)
        return false;
    for (const corvane::run::AssetLoadFailure& failure : collected)
        base::log::warn(messages::log_target, messages::load_failed,
                        {{"path", failure.path}, {"cause", cause_text(failure.cause)}});
    load_failures = std::move(collected);
    return true;
}

base::Result<bool, AudioEngineError>
AudioEngine::preview_note_on(const workspace::project::Project* active_project,
                             const corvane::document::ClipId& clip, std::uint32_t key, float pitch,
                             float velocity) const
{
    const EngineState::Active* active = state.active();
    if (active == nullptr)
        return base::fail(AudioEngineError{AudioEngineError::NotActive{}});
    if (active_project == nullptr)
        return base::fail(AudioEngineError{AudioEngineError::ProjectNotFound{active->project}});
    const corvane::document::clip::Clip* found = active_project->document.clip(clip);
    if (found == nullptr)
        return base::fail(AudioEngineError{AudioEngineError::ClipNotFound{clip}});
    if (!std::holds_alternative<corvane::document::clip::core::notes::NotesCore>(found->core.value()))
        return base::fail(AudioEngineError{AudioEngineError::NotANotesClip{clip}});

    const std::shared_ptr<const corvane::run::LiveBuild>& live = runtime->current_build();
    if (!live || !std::isfinite(pitch) || !std::isfinite(velocity))
        return false;
    std::optional<corvane::run::VoiceCommand> command =
        corvane::run::note_on_command(*live, clip, random_voice_id(), key, pitch, velocity);
    if (!command)
        return false;
    return runtime->audio_loop().send(std::move(*command)) == parvo::loop::SendResult::sent;
}

std::vector<audio_runtime::runtime::ParameterWrite> changed_parameter_values(const ParameterValues& handed,
                                                                             const ParameterValues& current)
{
    std::vector<audio_runtime::runtime::ParameterWrite> writes;
    for (const auto& [key, value] : current)
    {
        auto found = handed.find(key);
        if (found == handed.end() || !same_value(found->second, value))
            writes.push_back({key, value});
    }
    std::sort(writes.begin(), writes.end(),
              [](const auto& a, const auto& b) { return a.parameter_id < b.parameter_id; });
    return writes;
}

void log_loop_refusal(parvo::loop::SendResult refusal, std::string_view what)
{
    const std::string_view text =
        refusal == parvo::loop::SendResult::full ? messages::queue_full : messages::loop_not_running;
    base::log::warn(messages::log_target, fill(text, what));
}

std::uint64_t random_voice_id()
{
    thread_local std::mt19937_64 generator{[]
                                           {
                                               std::random_device system;
                                               std::seed_seq seed{system(), system(), system(), system()};
                                               return std::mt19937_64(seed);
                                           }()};
    return generator();
}

std::string kilohertz_text(std::uint32_t rate)
{
    std::string text = std::to_string(rate / 1000);
    std::uint32_t rest = rate % 1000;
    if (rest == 0)
        return text;
    std::string digits = std::to_string(rest);
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.back() == '0')
        digits.pop_back();
    return text + "." + digits;
}

OutputDeviceError device_error_for(const AudioLoopError& error,
                                   const std::optional<settings::OutputDevice>& device)
{
    const std::string label =
        device ? fill(messages::device_label, device->name) : std::string(messages::default_device_label);
    const std::optional<OutputDeviceRemedy> other_remedy =
        device ? std::optional(OutputDeviceRemedy::use_system_default_device) : std::nullopt;
    return std::visit(
        base::Overloaded{
            [&](const AudioLoopError::DeviceNotConnected&)
            {
                if (!device)
                    return OutputDeviceError{error.text(), std::nullopt};
                return OutputDeviceError{fill(messages::device_not_connected, device->name),
                                         OutputDeviceRemedy::use_system_default_device};
            },
            [&](const AudioLoopError::UnsupportedRate& e) {
                return OutputDeviceError{fill(messages::cannot_run_at, label, kilohertz_text(e.rate)),
                                         std::nullopt};
            },
            [&](const AudioLoopError::UnsupportedBufferSize& e)
            {
                return OutputDeviceError{fill(messages::cannot_run_buffer, label, std::to_string(e.frames)),
                                         OutputDeviceRemedy::use_device_buffer_size};
            },
            [&](const auto&) {
                return OutputDeviceError{error.text(), other_remedy};
            },
        },
        error.value);
}

} // namespace backend::audio_engine
