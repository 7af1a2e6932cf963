#pragma once
// What a value or a modulation targets (`InputPath`) and what feeds a mixer channel (`ChannelSource`), as
// requests carry them, with the readers of these and of the sources, modulation mappings and context kinds
// that travel beside them. The request's paths hold names as any text, the empty one included; the model's
// inline names are shorter, so converting to the model may find none, and the consumer refuses such a
// request. Any thread; readers keep no state.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/value.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/input_path.h"

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace backend::protocol::request
{

namespace input_path
{
// An input the clip's core declares.
struct CoreInput
{
    std::string input;
    friend bool operator==(const CoreInput&, const CoreInput&) = default;
};
// An input of the clip an instance plays.
struct InstanceInput
{
    corvane::document::InstanceId instance;
    corvane::document::ClipInputId input;
    friend bool operator==(const InstanceInput&, const InstanceInput&) = default;
};
// The context value given to an instance.
struct InstanceContext
{
    corvane::document::InstanceId instance;
    corvane::document::clip::context::ContextKind context =
        corvane::document::clip::context::ContextKind::tempo;
    friend bool operator==(const InstanceContext&, const InstanceContext&) = default;
};
// A parameter of the device at a step of a mixer channel.
struct DeviceParam
{
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    std::string param;
    friend bool operator==(const DeviceParam&, const DeviceParam&) = default;
};
// A parameter of one of the clip's modulators.
struct ModulatorParam
{
    corvane::document::ModulatorId modulator;
    std::string param;
    friend bool operator==(const ModulatorParam&, const ModulatorParam&) = default;
};

constexpr auto json_record(std::type_identity<CoreInput>)
{
    return base::json::record<CoreInput>("CoreInput", base::json::field<&CoreInput::input>("input"));
}
constexpr auto json_record(std::type_identity<InstanceInput>)
{
    using base::json::field;
    return base::json::record<InstanceInput>("InstanceInput",
                                             field<&InstanceInput::instance, RequestId>("instance"),
                                             field<&InstanceInput::input, RequestId>("input"));
}
constexpr auto json_record(std::type_identity<InstanceContext>)
{
    using base::json::field;
    return base::json::record<InstanceContext>("InstanceContext",
                                               field<&InstanceContext::instance, RequestId>("instance"),
                                               field<&InstanceContext::context>("context"));
}
constexpr auto json_record(std::type_identity<DeviceParam>)
{
    using base::json::field;
    return base::json::record<DeviceParam>("DeviceParam", field<&DeviceParam::channel, RequestId>("channel"),
                                           field<&DeviceParam::step, RequestId>("step"),
                                           field<&DeviceParam::param>("param"));
}
constexpr auto json_record(std::type_identity<ModulatorParam>)
{
    using base::json::field;
    return base::json::record<ModulatorParam>("ModulatorParam",
                                              field<&ModulatorParam::modulator, RequestId>("modulator"),
                                              field<&ModulatorParam::param>("param"));
}
} // namespace input_path

// Internally tagged by "type", in the model's order.
struct InputPath : std::variant<input_path::CoreInput, input_path::InstanceInput, input_path::InstanceContext,
                                input_path::DeviceParam, input_path::ModulatorParam>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<InputPath>)
{
    using base::json::variant;
    return base::json::internal_union<InputPath>("InputPath", "type", variant<0>("core_input"),
                                                 variant<1>("instance_input"), variant<2>("instance_context"),
                                                 variant<3>("device_param"), variant<4>("modulator_param"));
}

namespace channel_source
{
// An output of the clip's core.
struct CoreOutput
{
    std::string output;
    friend bool operator==(const CoreOutput&, const CoreOutput&) = default;
};
// An output of the clip an instance plays.
struct InstanceOutput
{
    corvane::document::InstanceId instance;
    std::string output;
    friend bool operator==(const InstanceOutput&, const InstanceOutput&) = default;
};

constexpr auto json_record(std::type_identity<CoreOutput>)
{
    return base::json::record<CoreOutput>("CoreOutput", base::json::field<&CoreOutput::output>("output"));
}
constexpr auto json_record(std::type_identity<InstanceOutput>)
{
    using base::json::field;
    return base::json::record<InstanceOutput>("InstanceOutput",
                                              field<&InstanceOutput::instance, RequestId>("instance"),
                                              field<&InstanceOutput::output>("output"));
}
} // namespace channel_source

struct ChannelSource : std::variant<channel_source::CoreOutput, channel_source::InstanceOutput>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ChannelSource>)
{
    using base::json::variant;
    return base::json::internal_union<ChannelSource>("ChannelSource", "type", variant<0>("core_output"),
                                                     variant<1>("instance_output"));
}

// For the answers, which write the model's paths and sources in the request's form.
InputPath from_model(const corvane::document::InputPath& path);
ChannelSource from_model(const corvane::document::clip::mixer::ChannelSource& source);
// For the planner and the dispatch: none when a name is longer than the model's identifier holds.
std::optional<corvane::document::InputPath> to_model(const InputPath& path) noexcept;
std::optional<corvane::document::clip::mixer::ChannelSource> to_model(const ChannelSource& source) noexcept;

// Each reads one value of buffered content and returns it or the first read error.
base::Result<InputPath> deserialize_input_path(const base::json::Value& content);
base::Result<corvane::document::Source> deserialize_source(const base::json::Value& content);
// The depth is any number as the nearest f32, neither range- nor finiteness-checked.
base::Result<corvane::document::clip::modulation::ModulationMapping>
deserialize_modulation_mapping(const base::json::Value& content);
// A plain string: "tempo", or {"tempo": null} or {"tempo": {}}.
base::Result<corvane::document::clip::context::ContextKind>
deserialize_context_kind(const base::json::Value& content);
base::Result<ChannelSource> deserialize_channel_source(const base::json::Value& content);

} // namespace backend::protocol::request
