// Triggers, voice stops, voice parameter writes and preview notes; the previews of values and depths live in
// previews.cpp.

#include "backend/src/command/command_dispatch.h"

#include "audio_runtime/src/runtime/triggers.h"
#include "backend/src/command/messages.h"
#include "backend/src/command/previews.h"
#include "backend/src/command/set_voice_param_error.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "base/src/stop.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace backend::command
{
namespace
{

namespace cd = corvane::document;
namespace commands = protocol::request::audio_engine_command;
using audio_engine::AudioEngine;
using audio_engine::AudioEngineError;
using parvo::loop::SendResult;
using tarnel::data_type::Scalar;

// Only the error's message text survives into the result. A failed result means the command was
// refused outright; a command that was accepted but had no effect succeeds with `sent` false
// instead.
base::Result<CommandOutcome> refuse_with(const AudioEngineError& error)
{
    return base::fail_message(error.message());
}

// The trigger, stop and note-off handlers answer this before they call active_runtime, whose check
// stops on an engine without a runtime.
base::Result<CommandOutcome> not_active()
{
    return refuse_with(AudioEngineError{AudioEngineError::NotActive{}});
}

// A full queue and a stopped loop both come out as false, so a caller that has to tell them apart
// must look at the SendResult itself, as write_voice_param does.
CommandOutcome sent_when(SendResult result)
{
    return CommandOutcome{result == SendResult::sent};
}

// The clip's input at `index` takes the value converted to its element type: none past the end, for a value
// of another kind, or for a decimal that is not finite.
std::optional<Scalar> resolved_input_value(const cd::clip::Clip& clip, std::uint32_t index,
                                           const cd::ScalarValue& value)
{
    std::optional<Scalar> resolved = clip.input_value_at(index, value);
    // The test runs on the converted scalar, not on the incoming value, because is_finite_value
    // looks only at f32 and the clip decides the element type. The empty case comes first so that
    // the dereference is valid.
    if (!resolved || !is_finite_value(*resolved))
        return std::nullopt;
    return resolved;
}

// Needs an active engine but not a document. The project and clip lookups can each come back null,
// and then the trigger goes out with no overrides.
base::Result<CommandOutcome> trigger_clip(const workspace::Workspace& workspace, const AudioEngine& engine,
                                          commands::TriggerClip command)
{
    const audio_engine::EngineState::Active* active = engine.state.active();
    if (active == nullptr)
        return not_active();
    // A clip the document lacks still plays, with the values its build holds.
    std::vector<corvane::run::ParamOverride> overrides;
    // Looked up directly instead of through active_project_document, which would turn a project
    // gone from the workspace into a refusal.
    const workspace::project::Project* project = workspace.find(active->project);
    const cd::clip::Clip* clip = project == nullptr ? nullptr : project->document.clip(command.clip);
    if (clip != nullptr)
        overrides = resolve_overrides(*clip, command.overrides);
    // Each trigger draws its own voice id, so starting the same clip again asks for another voice
    // instead of reusing the id of one already playing.
    const audio_runtime::runtime::StartResult started = audio_runtime::runtime::start_trigger(
        active_runtime(engine), command.clip, audio_engine::random_voice_id(), std::move(overrides));
    return CommandOutcome{started == audio_runtime::runtime::StartResult::sent};
}

// Shared by the single stop and the stop of all voices. It asks only for an active engine and
// never reads the document, so voices can still be stopped after their project or clip has left
// the workspace.
base::Result<CommandOutcome> send_voice_command(const AudioEngine& engine, corvane::run::VoiceCommand command)
{
    if (engine.state.active() == nullptr)
        return not_active();
    return sent_when(active_runtime(engine).audio_loop().send(std::move(command)));
}

// The write's refusal, or none when the loop took it.
std::optional<SetVoiceParamError> write_voice_param(audio_runtime::runtime::AudioRuntime& runtime,
                                                    corvane::run::VoiceId voice, std::uint32_t index,
                                                    const Scalar& value)
{
    using E = SetVoiceParamError;
    using Kind = corvane::run::VoiceParamType::Kind;
    // The value was converted by the document's clip, but the write goes to a running voice. The
    // voice's own parameter type is therefore looked up and compared before anything is queued,
    // and a value of a different element type is refused, not converted again.
    const corvane::run::VoiceParamType type = runtime.lookup_voice(voice, index);
    if (type.kind == Kind::none)
        return E{E::VoiceNotFound{}};
    if (type.kind == Kind::out_of_range)
        return E{E::InputOutOfRange{}};
    if (type.element != value.element_type())
        return E{E::ElementTypeMismatch{tarnel::data_type::DataType::primitive(type.element),
                                        tarnel::data_type::DataType::primitive(value.element_type())}};
    switch (runtime.audio_loop().send(
        corvane::run::VoiceCommand(corvane::run::voice_commands::SetVoiceParam{value, index, voice})))
    {
    case SendResult::sent:
        return std::nullopt;
    case SendResult::not_running:
        return E{E::AudioLoopClosed{}};
    // Leaves the switch for the CommandQueueFull answer below; the other two results return from
    // inside it.
    case SendResult::full:
        break;
    }
    return E{E::CommandQueueFull{}};
}

// Goes from the voice id to its clip id through the engine's voices, then to the clip in the
// document, which converts the value. Only a missing active project is a refusal; each later miss
// succeeds with `sent` false.
base::Result<CommandOutcome> set_voice_param(const workspace::Workspace& workspace, const AudioEngine& engine,
                                             const commands::SetVoiceParam& command)
{
    auto document = active_project_document(engine, workspace);
    if (!document.ok())
        return refuse_with(document.error());
    // A voice that ended, a clip since removed or a value the input does not take has nothing to act on.
    auto voice = engine.voices.find(command.voice);
    if (voice == engine.voices.end())
        return CommandOutcome{false};
    const cd::clip::Clip* clip = document.value()->clip(voice->second);
    if (clip == nullptr)
        return CommandOutcome{false};
    std::optional<Scalar> value = resolved_input_value(*clip, command.index, command.value);
    if (!value)
        return CommandOutcome{false};

    // The sense is inverted: an empty optional means that the loop took the write.
    std::optional<SetVoiceParamError> refusal =
        write_voice_param(active_runtime(engine), command.voice, command.index, *value);
    if (!refusal)
        return CommandOutcome{true};
    // The reason goes to the log alone. The caller gets the same `sent` false as for a voice that
    // has ended.
    base::log::warn(messages::log_target, set_voice_param_failure(command.voice, command.index, *refusal));
    return CommandOutcome{false};
}

// Does not test for activity itself. With no active engine, or a project the workspace lacks, it
// hands the engine a null project, and an error from the engine becomes the refusal's text.
base::Result<CommandOutcome> preview_note_on(const workspace::Workspace& workspace, const AudioEngine& engine,
                                             const commands::PreviewNoteOn& command)
{
    const audio_engine::EngineState::Active* active = engine.state.active();
    const workspace::project::Project* project =
        active == nullptr ? nullptr : workspace.find(active->project);
    auto sent = engine.preview_note_on(project, command.clip, command.key, command.pitch, command.velocity);
    if (!sent.ok())
        return refuse_with(sent.error());
    return CommandOutcome{sent.value()};
}

base::Result<CommandOutcome> preview_note_off(const AudioEngine& engine,
                                              const commands::PreviewNoteOff& command)
{
    // Activity is enough here. Unlike the note-on, the release needs no project, so it can still
    // go out after the project has left the workspace.
    if (engine.state.active() == nullptr)
        return not_active();
    return CommandOutcome{active_runtime(engine).preview_note_off(command.clip, command.key)};
}

} // namespace

bool is_finite_value(const Scalar& value)
{
    // The kind is tested first, so as_f32 is read only from a scalar that holds an f32.
    return value.element_type() != tarnel::data_type::PrimitiveType::f32 || std::isfinite(value.as_f32());
}

std::vector<corvane::run::ParamOverride>
resolve_overrides(const corvane::document::clip::Clip& clip,
                  const std::vector<protocol::request::VoiceParamOverride>& overrides)
{
    std::vector<corvane::run::ParamOverride> resolved;
    // Dropped entries close the gap, so each kept one carries its own input index. On a clip with
    // two inputs, valid values for 0, 7 and 1 leave entries for 0 and 1. Repeated indexes are all
    // kept, in order.
    for (const protocol::request::VoiceParamOverride& entry : overrides)
        if (std::optional<Scalar> value = resolved_input_value(clip, entry.index, entry.value))
            resolved.push_back({entry.index, *value});
    return resolved;
}

base::Result<const corvane::document::Document*, audio_engine::AudioEngineError>
active_project_document(const audio_engine::AudioEngine& engine, const workspace::Workspace& workspace)
{
    const audio_engine::EngineState::Active* active = engine.state.active();
    const workspace::project::Project* project =
        active == nullptr ? nullptr : workspace.find(active->project);
    if (project == nullptr)
        return base::fail(AudioEngineError{AudioEngineError::NotActive{}});
    // Points into the project the workspace holds, so use it only while that project stays there
    // unchanged in place.
    return &project->document;
}

// Does not look at the engine's state; callers establish that it is active first. The reference is
// mutable although the engine is const, which is how commands push records through a const engine.
audio_runtime::runtime::AudioRuntime& active_runtime(const audio_engine::AudioEngine& engine)
{
    base::check(engine.runtime != nullptr, messages::active_without_runtime);
    return *engine.runtime;
}

base::Result<CommandOutcome> dispatch_command(const workspace::Workspace& workspace,
                                              const audio_engine::AudioEngine& engine,
                                              protocol::request::AudioEngineCommand command)
{
    using namespace corvane::run::voice_commands;
    // The command is this function's own copy and is visited as an lvalue, so the trigger's
    // handler can move from it. There is no catch-all handler: a new kind of command fails to
    // compile until it gets one here.
    return std::visit(
        base::Overloaded{
            [&](commands::TriggerClip& c) { return trigger_clip(workspace, engine, std::move(c)); },
            [&](const commands::KillVoice& c) { return send_voice_command(engine, Stop{c.voice}); },
            [&](const commands::KillAllVoices&) { return send_voice_command(engine, StopAll{}); },
            [&](const commands::PreviewInputValue& c) { return preview_input_value(workspace, engine, c); },
            [&](const commands::PreviewModulationDepth& c)
            { return preview_modulation_depth(workspace, engine, c); },
            [&](const commands::SetVoiceParam& c) { return set_voice_param(workspace, engine, c); },
            [&](const commands::PreviewNoteOn& c) { return preview_note_on(workspace, engine, c); },
            [&](const commands::PreviewNoteOff& c) { return preview_note_off(engine, c); },
        },
        static_cast<protocol::request::AudioEngineCommand::variant&>(command));
}

} // namespace backend::command
