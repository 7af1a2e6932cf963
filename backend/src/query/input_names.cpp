// Input names by target kind.

#include "backend/src/query/input_names.h"

#include "base/src/overloaded.h"
#include "corvane/src/document/text_id.h"

#include <algorithm>
#include <variant>

namespace backend::query
{

namespace
{

namespace cd = corvane::document;
namespace path = protocol::request::input_path;
using protocol::answer::QueryError;
using NameResult = base::Result<std::optional<std::string>, QueryError>;

// Finds the label of one input target by choosing a helper for the target's kind. Each helper
// walks from the outer object to the inner one and returns at the first link that is absent, with
// an error naming that link, so later steps may dereference what earlier ones found. Identifiers
// that arrive as text are parsed before they are looked up, and text that does not parse gets the
// same refusal as an unknown identifier. A success can still hold no name, which callers must keep
// apart from a refusal.
NameResult core_input_name(const cd::ClipId& clip_id, const cd::clip::Clip& clip,
                           const path::CoreInput& target)
{
    auto refused = [&] {
        return base::fail(QueryError{QueryError::UnknownCoreInput{clip_id, target.input}});
    };
    const std::optional<cd::CoreInputId> id = cd::CoreInputId::from_text(target.input);
    if (!id)
        return refused();
    const std::optional<cd::clip::io::CoreInputSpec> declared = clip.core.core_input_spec(*id);
    if (!declared)
        return refused();
    return std::optional<std::string>(declared->name());
}

// Two clips take part: the instance is looked up in `clip`, but the input in the clip that
// instance plays. The last two refusals therefore carry `played_id`, not `clip_id`.
NameResult instance_input_name(const cd::Document& document, const cd::ClipId& clip_id,
                               const cd::clip::Clip& clip, const path::InstanceInput& target)
{
    const auto instance = clip.instances.find(target.instance);
    if (instance == clip.instances.end())
        return base::fail(QueryError{QueryError::UnknownInstance{clip_id, target.instance}});
    const cd::ClipId& played_id = instance->second.clip;
    const cd::clip::Clip* played = document.clip(played_id);
    if (played == nullptr)
        return base::fail(QueryError{QueryError::UnknownClip{played_id}});
    const cd::clip::inputs::Input* input = played->input_entry(target.input);
    if (input == nullptr)
        return base::fail(QueryError{QueryError::UnknownInput{played_id, target.input}});
    return std::optional<std::string>(input->display_name());
}

NameResult device_param_name(const cd::ClipId& clip_id, const cd::clip::Clip& clip,
                             const path::DeviceParam& target)
{
    const cd::clip::mixer::MixerChannel* channel = clip.mixer.channel(target.channel);
    if (channel == nullptr)
        return base::fail(QueryError{QueryError::UnknownChannel{clip_id, target.channel}});
    const auto step = std::find_if(channel->steps.begin(), channel->steps.end(),
                                   [&](const cd::clip::mixer::Step& s) { return s.id == target.step; });
    if (step == channel->steps.end())
        return base::fail(QueryError{QueryError::UnknownStep{clip_id, target.channel, target.step}});
    // One refusal covers three cases: the step is not a device, the text is not a parameter
    // identifier, or the device describes no such parameter.
    auto refused = [&] { return base::fail(QueryError{QueryError::UnknownParam{clip_id, target.param}}); };
    const cd::clip::mixer::device::Device* device = step->kind.as_device();
    const std::optional<cd::DeviceParamId> id = cd::DeviceParamId::from_text(target.param);
    // Both tests must stay ahead of the descriptor look-up, which dereferences the device and the
    // parsed identifier.
    if (device == nullptr || !id)
        return refused();
    const std::optional<cd::clip::mixer::device::ParamDescriptor> descriptor = device->param_descriptor(*id);
    if (!descriptor)
        return refused();
    return std::optional<std::string>(descriptor->label);
}

NameResult modulator_param_name(const cd::ClipId& clip_id, const cd::clip::Clip& clip,
                                const path::ModulatorParam& target)
{
    const cd::clip::modulation::Modulator* modulator = clip.modulators.modulator(target.modulator);
    if (modulator == nullptr)
        return base::fail(QueryError{QueryError::UnknownModulator{clip_id, target.modulator}});
    const std::optional<cd::ModulatorParamId> id = cd::ModulatorParamId::from_text(target.param);
    // The value itself is thrown away: param_value only tells whether this modulator has the
    // parameter.
    if (!id || !modulator->param_value(*id))
        return base::fail(QueryError{QueryError::UnknownParam{clip_id, target.param}});
    // A modulator's parameters are shown under labels of the front end's own.
    return std::optional<std::string>();
}

} // namespace

// `clip` must be the clip stored under `clip_id`: it is not looked up again here, and the id
// serves only to fill in refusals. The document is needed just for instance inputs, whose names
// live in another clip.
base::Result<std::optional<std::string>, QueryError>
name_of_input_path(const cd::Document& document, const cd::ClipId& clip_id, const cd::clip::Clip& clip,
                   const protocol::request::InputPath& target)
{
    // The visit has to cover every kind of target, so a kind added to the variant does not compile
    // until it gets a branch here.
    return std::visit(
        base::Overloaded{
            [&](const path::CoreInput& t) { return core_input_name(clip_id, clip, t); },
            [&](const path::InstanceInput& t) { return instance_input_name(document, clip_id, clip, t); },
            // Every instance is handed the tempo under this name, so the instance is not looked up.
            [](const path::InstanceContext&) { return NameResult(std::optional<std::string>("Tempo")); },
            [&](const path::DeviceParam& t) { return device_param_name(clip_id, clip, t); },
            [&](const path::ModulatorParam& t) { return modulator_param_name(clip_id, clip, t); },
        },
        static_cast<const protocol::request::InputPath::variant&>(target));
}

} // namespace backend::query
