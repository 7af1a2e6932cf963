// The values a preview writes and the program parameters they go to.

#include "backend/src/command/previews.h"

#include "audio_runtime/src/runtime/triggers.h"
#include "backend/src/planner/lookups.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace backend::command
{
namespace
{

namespace cd = corvane::document;
using protocol::request::PreviewPhase;
using protocol::request::preview_phase::Move;
using tarnel::data_type::Scalar;

// The value a move previews; none for one that is not finite, which must not reach the audio thread.
std::optional<float> finite_move(const PreviewPhase& phase)
{
    // A phase that is not a move also gives none, so callers that want the stored value for such a
    // phase must test for Move before they call this.
    const auto* move = std::get_if<Move>(&phase);
    if (move == nullptr || !std::isfinite(move->value))
        return std::nullopt;
    return move->value;
}

// Walks from channel to step to device to parameter, and a miss on the way gives none. This is
// what a phase other than a move sends, putting the document's value back after a drag.
std::optional<cd::ScalarValue> stored_device_param(const cd::clip::Clip& clip,
                                                   const cd::DeviceParamPath& path)
{
    const cd::clip::mixer::MixerChannel* channel = clip.mixer.channel(path.channel);
    if (channel == nullptr)
        return std::nullopt;
    auto step = std::find_if(channel->steps.begin(), channel->steps.end(),
                             [&](const cd::clip::mixer::Step& held) { return held.id == path.step; });
    // The end test comes first because the iterator can't be dereferenced there. A step that is
    // not a device has no parameter to read.
    if (step == channel->steps.end() || step->kind.as_device() == nullptr)
        return std::nullopt;
    return step->kind.as_device()->param_value(path.param);
}

std::optional<Scalar> device_param_preview(const cd::clip::Clip& clip, const cd::DeviceParamPath& path,
                                           const PreviewPhase& phase)
{
    std::optional<cd::ScalarValue> value;
    // The branch is on the kind of phase, not on whether a value was found. A move to NaN leaves
    // the value empty and sends nothing; it does not fall back to the stored one.
    if (std::holds_alternative<Move>(phase))
    {
        if (std::optional<float> moved = finite_move(phase))
            value = cd::ScalarValue::decimal(*moved);
    }
    else
        value = stored_device_param(clip, path);
    if (!value)
        return std::nullopt;
    // Moved and stored values take the same conversion, so ending a preview writes the parameter
    // in the same form as the moves did.
    return clip.device_param_operator_value(path, *value);
}

// Only an LFO's frequency: a move goes through the modulator's own setter on a copy, which keeps it within
// 0.01 to 20 and turns a value that is not finite into 1.
std::optional<Scalar> modulator_param_preview(const cd::clip::Clip& clip,
                                              const cd::InputPath::ModulatorParam& target,
                                              const PreviewPhase& phase)
{
    // Read even for a move, because it also shows that the modulator has such a parameter; the
    // dereference of the modulator below relies on it.
    std::optional<Scalar> stored = clip.modulator_param_decimal(target.modulator, target.param);
    const auto* move = std::get_if<Move>(&phase);
    if (!stored || move == nullptr)
        return stored;
    // A copy, so the move never changes the document.
    cd::clip::modulation::Modulator moved = *clip.modulators.modulator(target.modulator);
    if (!moved.set_param_value(target.param, cd::ScalarValue::decimal(move->value)))
        return std::nullopt;
    // Read back because the setter may have changed the value: a move to 50 comes back as 20.
    const std::optional<cd::ScalarValue> frequency = moved.param_value(target.param);
    return Scalar::f32(*frequency->as_decimal());
}

// The depth a preview writes: the moved one, or the stored depth of a connection with a number mapping.
std::optional<float> depth_preview(const cd::clip::Clip* clip, const cd::InputPath& target,
                                   const cd::Source& source, const PreviewPhase& phase)
{
    // A move needs neither the clip nor the connection, so this comes before both are looked up
    // and a null clip is allowed.
    if (std::holds_alternative<Move>(phase))
        return finite_move(phase);
    const cd::clip::modulation::ModulationSource* connection =
        clip == nullptr ? nullptr : clip->modulation_source(target, source);
    if (connection == nullptr)
        return std::nullopt;
    const auto* number =
        std::get_if<cd::clip::modulation::ModulationMapping::Number>(&connection->mapping.value);
    if (number == nullptr)
        return std::nullopt;
    return number->depth;
}

// The single gate to the queue for both previews. The parameter comes from the running program and
// the value from the document or the move, so either can be missing without the other; then
// nothing is queued and `sent` is false.
CommandOutcome send_preview(audio_runtime::runtime::AudioRuntime& runtime,
                            std::optional<std::uint64_t> parameter, std::optional<Scalar> value)
{
    // A stored value is checked too: a NaN read from a damaged file must not reach the audio thread either.
    if (!parameter || !value || !is_finite_value(*value))
        return CommandOutcome{false};
    return CommandOutcome{runtime.audio_loop().send(corvane::run::VoiceCommand(
                              corvane::run::voice_commands::SetParam{*value, *parameter})) ==
                          parvo::loop::SendResult::sent};
}

} // namespace

base::Result<CommandOutcome>
preview_input_value(const workspace::Workspace& workspace, const audio_engine::AudioEngine& engine,
                    const protocol::request::audio_engine_command::PreviewInputValue& command)
{
    // The target is resolved before the engine is looked at, so a bad target is refused with its
    // own message even when nothing is active.
    auto target = planner::resolved_input_path(command.target);
    if (!target.ok())
        return base::fail_message(target.error().user_message());
    auto document = active_project_document(engine, workspace);
    if (!document.ok())
        return base::fail_message(document.error().message());
    // Comes after the document check, which has already shown that the engine is active.
    audio_runtime::runtime::AudioRuntime& runtime = active_runtime(engine);
    // May be null when the document lacks the clip; both branches below then pass no value, and
    // the answer is `sent` false.
    const cd::clip::Clip* clip = document.value()->clip(command.clip);

    if (const auto* device = std::get_if<cd::InputPath::DeviceParam>(&target.value().value))
        return send_preview(
            runtime, audio_runtime::runtime::runtime_find_voice(runtime, command.clip, device->path),
            clip == nullptr ? std::nullopt : device_param_preview(*clip, device->path, command.phase));
    if (const auto* modulator = std::get_if<cd::InputPath::ModulatorParam>(&target.value().value))
        return send_preview(
            runtime,
            audio_runtime::runtime::runtime_find_param(runtime, command.clip, modulator->modulator,
                                                       modulator->param),
            clip == nullptr ? std::nullopt : modulator_param_preview(*clip, *modulator, command.phase));
    // A target that is neither a device nor a modulator parameter is not an error; it just has
    // nothing to write.
    return CommandOutcome{false};
}

base::Result<CommandOutcome>
preview_modulation_depth(const workspace::Workspace& workspace, const audio_engine::AudioEngine& engine,
                         const protocol::request::audio_engine_command::PreviewModulationDepth& command)
{
    auto target = planner::resolved_input_path(command.target);
    if (!target.ok())
        return base::fail_message(target.error().user_message());
    auto document = active_project_document(engine, workspace);
    if (!document.ok())
        return base::fail_message(document.error().message());
    audio_runtime::runtime::AudioRuntime& runtime = active_runtime(engine);
    const cd::clip::Clip* clip = document.value()->clip(command.clip);
    const cd::InputPath& path = target.value();

    // Stays empty when there is no depth, and also for a modulator parameter, whose depth gets no
    // preview; send_preview then answers `sent` false.
    std::optional<Scalar> value;
    if (std::optional<float> depth = depth_preview(clip, path, command.source, command.phase))
    {
        // A device parameter's depth is converted by the clip, so it needs one. Other targets take
        // the depth as it is: 0.5 is sent as an f32 of 0.5.
        if (const auto* device = std::get_if<cd::InputPath::DeviceParam>(&path.value))
            value = clip == nullptr ? std::nullopt : clip->device_param_depth(device->path, *depth);
        else if (!std::holds_alternative<cd::InputPath::ModulatorParam>(path.value))
            value = Scalar::f32(*depth);
    }
    // The lookup takes the source as well as the path, because a depth belongs to one connection
    // between the two and not to the input alone.
    return send_preview(
        runtime,
        audio_runtime::runtime::runtime_find_trigger_target(runtime, command.clip, path, command.source),
        value);
}

} // namespace backend::command
