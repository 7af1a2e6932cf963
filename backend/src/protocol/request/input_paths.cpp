// The request's input paths and channel sources converted to and from the model's, and the readers of the
// values that name targets and sources: each is its codec over buffered content.

#include "backend/src/protocol/request/input_paths.h"

#include "backend/src/protocol/request/buffered.h"

namespace backend::protocol::request
{

// Converts input paths and channel sources between the request's form, where names are strings,
// and the model's, where they are parsed identifiers, and reads these and related values from
// buffered content. The from_model overloads have no empty result, since an identifier can be
// written as text; the to_model overloads return nullopt when from_text finds no identifier for a
// name. Instance, channel and other ids are copied unchanged both ways. A path that has been read
// still has to pass through to_model, and its result be checked, before the model can use it.
InputPath from_model(const corvane::document::InputPath& path)
{
    using Model = corvane::document::InputPath;
    // The case numbers are the positions of the model's alternatives. Reordering those without
    // changing this switch makes std::get throw std::bad_variant_access.
    switch (path.value.index())
    {
    case 0:
        return input_path::CoreInput{std::get<Model::CoreInput>(path.value).input.to_string()};
    case 1:
    {
        const auto& input = std::get<Model::InstanceInput>(path.value);
        return input_path::InstanceInput{input.instance, input.input};
    }
    case 2:
    {
        const auto& context = std::get<Model::InstanceContext>(path.value);
        return input_path::InstanceContext{context.instance, context.context};
    }
    case 3:
    {
        // The model nests channel, step and parameter in one path member, while the request's form
        // lays them out flat.
        const auto& param = std::get<Model::DeviceParam>(path.value).path;
        return input_path::DeviceParam{param.channel, param.step, param.param.to_string()};
    }
    // Index 4, the modulator parameter, is handled after the switch; a new alternative would also
    // land there and make the std::get below throw.
    default:
        break;
    }
    const auto& param = std::get<Model::ModulatorParam>(path.value);
    return input_path::ModulatorParam{param.modulator, param.param.to_string()};
}

// Whatever is not a core output is taken as an instance output, so another alternative in the
// model needs its own branch before the std::get.
ChannelSource from_model(const corvane::document::clip::mixer::ChannelSource& source)
{
    using Model = corvane::document::clip::mixer::ChannelSource;
    if (const auto* core = std::get_if<Model::CoreOutput>(&source.value))
        return channel_source::CoreOutput{core->output.to_string()};
    const auto& instance = std::get<Model::InstanceOutput>(source.value);
    return channel_source::InstanceOutput{instance.instance, instance.output.to_string()};
}

// Tests four alternatives and takes the fifth untested. Because the function is noexcept, an
// alternative added without a branch would end the program at the last std::get instead of giving
// nullopt.
std::optional<corvane::document::InputPath> to_model(const InputPath& path) noexcept
{
    using corvane::document::CoreInputId;
    using corvane::document::DeviceParamId;
    using corvane::document::ModulatorParamId;
    using Model = corvane::document::InputPath;
    if (const auto* core = std::get_if<input_path::CoreInput>(&path))
    {
        auto input = CoreInputId::from_text(core->input);
        if (!input)
            return std::nullopt;
        return Model{Model::CoreInput{*input}};
    }
    if (const auto* input = std::get_if<input_path::InstanceInput>(&path))
        return Model{Model::InstanceInput{input->instance, input->input}};
    if (const auto* context = std::get_if<input_path::InstanceContext>(&path))
        return Model{Model::InstanceContext{context->instance, context->context}};
    if (const auto* device = std::get_if<input_path::DeviceParam>(&path))
    {
        auto param = DeviceParamId::from_text(device->param);
        if (!param)
            return std::nullopt;
        // The inner braces fill the nested path in member order: channel, step, parameter.
        return Model{Model::DeviceParam{{device->channel, device->step, *param}}};
    }
    const auto& modulator = std::get<input_path::ModulatorParam>(path);
    auto param = ModulatorParamId::from_text(modulator.param);
    if (!param)
        return std::nullopt;
    return Model{Model::ModulatorParam{modulator.modulator, *param}};
}

// Both alternatives name an output through OutputId, so an unusable name gives nullopt either way.
// The instance id is not checked here; for a source read from a request, RequestId did that during
// the read.
std::optional<corvane::document::clip::mixer::ChannelSource> to_model(const ChannelSource& source) noexcept
{
    using corvane::document::OutputId;
    using Model = corvane::document::clip::mixer::ChannelSource;
    if (const auto* core = std::get_if<channel_source::CoreOutput>(&source))
    {
        auto output = OutputId::from_text(core->output);
        if (!output)
            return std::nullopt;
        return Model{Model::CoreOutput{*output}};
    }
    const auto& instance = std::get<channel_source::InstanceOutput>(source);
    auto output = OutputId::from_text(instance.output);
    if (!output)
        return std::nullopt;
    return Model{Model::InstanceOutput{instance.instance, *output}};
}

// Reading does not test whether the model can hold a name: {"type": "core_input", "input": ""}
// reads as a CoreInput with an empty name, and from_text first judges it in to_model.
base::Result<InputPath> deserialize_input_path(const base::json::Value& content)
{
    return read_buffered<InputPath>(content);
}

// A source has no empty value, so a tempo context serves as the start for the codec. A failed read
// returns the error, not this placeholder.
base::Result<corvane::document::Source> deserialize_source(const base::json::Value& content)
{
    using corvane::document::clip::context::ContextKind;
    return read_buffered(content, corvane::document::Source::context(ContextKind::tempo));
}

base::Result<corvane::document::clip::modulation::ModulationMapping>
deserialize_modulation_mapping(const base::json::Value& content)
{
    return read_buffered<corvane::document::clip::modulation::ModulationMapping>(content);
}

base::Result<corvane::document::clip::context::ContextKind>
deserialize_context_kind(const base::json::Value& content)
{
    return read_buffered<corvane::document::clip::context::ContextKind>(content);
}

base::Result<ChannelSource> deserialize_channel_source(const base::json::Value& content)
{
    return read_buffered<ChannelSource>(content);
}

} // namespace backend::protocol::request
