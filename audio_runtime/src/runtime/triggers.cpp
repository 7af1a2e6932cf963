// Triggers, preview note-offs, voice look-ups and the parameter tables of the playing build. State thread.

#include "audio_runtime/src/runtime/triggers.h"

#include "tarnel/src/run/error.h"

#include <memory>
#include <mutex>
#include <utility>

namespace audio_runtime::runtime
{
namespace
{

StartResult start_result(parvo::loop::SendResult sent) noexcept
{
    switch (sent)
    {
    case parvo::loop::SendResult::sent:
        return StartResult::sent;
    case parvo::loop::SendResult::not_running:
        return StartResult::not_running;
    case parvo::loop::SendResult::full:
        break;
    }
    return StartResult::full;
}

template <class Map, class Key> std::optional<std::uint64_t> find_target(const Map& map, const Key& key)
{
    auto entry = map.find(key);
    if (entry == map.end())
        return std::nullopt;
    return entry->second.value;
}

} // namespace

StartResult start_trigger(AudioRuntime& runtime, const ClipId& clip, std::uint64_t trigger_key,
                          std::vector<corvane::run::ParamOverride> overrides)
{
    const std::shared_ptr<const corvane::run::LiveBuild> build = runtime.current_build();
    if (!build)
        return StartResult::no_pipeline;
    auto prepared = corvane::run::PreparedTrigger::prepare(*build, clip, trigger_key, std::move(overrides));
    if (!prepared.ok())
        return static_cast<StartResult>(prepared.error());
    return send_prepared_trigger(runtime, std::move(*prepared));
}

StartResult send_prepared_trigger(AudioRuntime& runtime, corvane::run::PreparedTrigger prepared)
{
    base::check(prepared.run_state.has_value(), messages::trigger_holds_state);
    corvane::run::voice_commands::Start start{std::move(*prepared.run_state),
                                              std::move(prepared.overrides),
                                              prepared.pipeline,
                                              prepared.trigger_key,
                                              prepared.program_id,
                                              std::make_unique<tarnel::run::RunError>(),
                                              std::move(prepared.failure_reserve)};
    return start_result(runtime.audio_loop().send(corvane::run::VoiceCommand(std::move(start))));
}

bool AudioRuntime::preview_note_off(const ClipId& clip, std::uint32_t note_id)
{
    if (!current_build_)
        return false;
    bool accepted =
        loop_->send(corvane::run::VoiceCommand(corvane::run::voice_commands::StandInNoteOff{note_id})) ==
        parvo::loop::SendResult::sent;
    if (std::optional<corvane::run::PipelineIndex> pipeline = current_build_->clip_pipeline(clip))
        accepted = loop_->send(corvane::run::VoiceCommand(corvane::run::voice_commands::NoteOff{
                       pipeline->value, note_id})) == parvo::loop::SendResult::sent &&
                   accepted;
    return accepted;
}

corvane::run::VoiceParamType AudioRuntime::lookup_voice(VoiceId voice, std::uint64_t index)
{
    std::optional<ClipId> clip;
    {
        std::lock_guard lock(shared_->registry.lock);
        if (auto entry = shared_->registry.voices.find(voice); entry != shared_->registry.voices.end())
            clip = entry->second;
    }
    if (!clip || !current_build_)
        return {};
    return current_build_->voice_param_type(*clip, index);
}

std::optional<std::uint64_t> runtime_find_trigger_target(AudioRuntime& runtime, const ClipId& clip,
                                                         const corvane::document::InputPath& target,
                                                         const corvane::document::Source& source)
{
    const std::shared_ptr<const corvane::run::LiveBuild>& build = runtime.current_build();
    if (!build)
        return std::nullopt;
    return find_target(build->trigger_targets, corvane::build::DepthParamKey{target, clip, source});
}

std::optional<std::uint64_t> runtime_find_voice(AudioRuntime& runtime, const ClipId& clip,
                                                const corvane::document::DeviceParamPath& path)
{
    const std::shared_ptr<const corvane::run::LiveBuild>& build = runtime.current_build();
    if (!build)
        return std::nullopt;
    return find_target(build->voice_targets, corvane::build::DeviceParamKey{clip, path});
}

std::optional<std::uint64_t> runtime_find_param(AudioRuntime& runtime, const ClipId& clip,
                                                const corvane::document::ModulatorId& modulator,
                                                const corvane::document::ModulatorParamId& param)
{
    const std::shared_ptr<const corvane::run::LiveBuild>& build = runtime.current_build();
    if (!build)
        return std::nullopt;
    return find_target(build->param_targets, corvane::build::ModulatorParamKey{clip, modulator, param});
}

} // namespace audio_runtime::runtime
