#pragma once
// How requests read and answers write the document model's value types: input kinds, device kinds, channel
// layouts and types, scalar values and input settings. The model's types carry no toolkit tables, so each is
// read as a wire twin of ours, named as the protocol names the type, and converted; writing converts back.
// Any thread; codecs keep no state.

#include "base/src/json/union.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <type_traits>
#include <variant>

namespace backend::protocol::request::wire
{

// Each twin enumeration declares its model's enumerators in the model's order, so that the two convert by
// their index.
enum class InputKind : std::uint8_t
{
    bool_,
    integer,
    decimal,
};

constexpr auto json_enum(std::type_identity<InputKind>)
{
    return base::json::plain_enum<InputKind>("bool", "integer", "decimal");
}

enum class DeviceKind : std::uint8_t
{
    gain,
    compressor,
    filter,
    distortion,
    bitcrusher,
    chorus,
    flanger,
    delay,
    tremolo,
    pan,
    to_stereo,
    subtractive,
};

constexpr auto json_enum(std::type_identity<DeviceKind>)
{
    return base::json::plain_enum<DeviceKind>("gain", "compressor", "filter", "distortion", "bitcrusher",
                                              "chorus", "flanger", "delay", "tremolo", "pan", "to_stereo",
                                              "subtractive");
}

enum class ChannelLayout : std::uint8_t
{
    mono,
    stereo,
};

constexpr auto json_enum(std::type_identity<ChannelLayout>)
{
    return base::json::plain_enum<ChannelLayout>("mono", "stereo");
}

struct Notes
{
};

// {"type": "audio", "value": <layout>} or {"type": "notes"}.
struct ChannelType : std::variant<ChannelLayout, Notes>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ChannelType>)
{
    using base::json::variant;
    return base::json::adjacent_union<ChannelType>("ChannelType", variant<0>("audio"), variant<1>("notes"));
}

// Alternatives in the order of the model's value kinds.
struct ScalarValue : std::variant<bool, std::int32_t, float>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ScalarValue>)
{
    using base::json::variant;
    return base::json::adjacent_union<ScalarValue>("ScalarValue", variant<0>("bool"), variant<1>("integer"),
                                                   variant<2>("decimal"));
}

// Bipolar, then the default, min and max values.
struct InputSetting : std::variant<bool, ScalarValue, ScalarValue, ScalarValue>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<InputSetting>)
{
    using base::json::variant;
    return base::json::adjacent_union<InputSetting>(
        "InputSetting", variant<0>("bipolar"), variant<1>("default"), variant<2>("min"), variant<3>("max"));
}

template <class Model, class Twin>
requires std::is_enum_v<Model> && std::is_enum_v<Twin>
constexpr Model to_model(Twin twin) noexcept
{
    return static_cast<Model>(twin);
}

template <class Twin, class Model>
requires std::is_enum_v<Model> && std::is_enum_v<Twin>
constexpr Twin to_wire(Model model) noexcept
{
    return static_cast<Twin>(model);
}

corvane::document::data_type::ChannelType to_model(const ChannelType& type) noexcept;
ChannelType to_wire(corvane::document::data_type::ChannelType type) noexcept;
corvane::document::ScalarValue to_model(const ScalarValue& value) noexcept;
ScalarValue to_wire(const corvane::document::ScalarValue& value) noexcept;
corvane::document::clip::inputs::InputSetting to_model(const InputSetting& setting) noexcept;
InputSetting to_wire(const corvane::document::clip::inputs::InputSetting& setting) noexcept;

// A model type read as its twin and converted.
template <class Model, class Twin> struct TwinCodec
{
    template <class Source> static base::Result<void> read(Source& source, Model& out)
    {
        Twin twin{};
        BASE_JSON_TRY(base::json::Codec<Twin>::read(source, twin));
        if constexpr (std::is_enum_v<Model>)
            out = to_model<Model>(twin);
        else
            out = to_model(twin);
        return {};
    }

    static void write(base::json::Writer& writer, const Model& value)
    {
        if constexpr (std::is_enum_v<Model>)
            base::json::Codec<Twin>::write(writer, to_wire<Twin>(value));
        else
            base::json::Codec<Twin>::write(writer, to_wire(value));
    }
};

} // namespace backend::protocol::request::wire

namespace base::json
{

// The protocol's `InputKind`.
template <>
struct Codec<corvane::document::ValueKind>
    : backend::protocol::request::wire::TwinCodec<corvane::document::ValueKind,
                                                  backend::protocol::request::wire::InputKind>
{
};

template <>
struct Codec<corvane::document::clip::mixer::device::DeviceKind>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::mixer::device::DeviceKind,
                                                  backend::protocol::request::wire::DeviceKind>
{
};

template <>
struct Codec<corvane::document::data_type::ChannelLayout>
    : backend::protocol::request::wire::TwinCodec<corvane::document::data_type::ChannelLayout,
                                                  backend::protocol::request::wire::ChannelLayout>
{
};

template <>
struct Codec<corvane::document::data_type::ChannelType>
    : backend::protocol::request::wire::TwinCodec<corvane::document::data_type::ChannelType,
                                                  backend::protocol::request::wire::ChannelType>
{
};

template <>
struct Codec<corvane::document::ScalarValue>
    : backend::protocol::request::wire::TwinCodec<corvane::document::ScalarValue,
                                                  backend::protocol::request::wire::ScalarValue>
{
};

template <>
struct Codec<corvane::document::clip::inputs::InputSetting>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::inputs::InputSetting,
                                                  backend::protocol::request::wire::InputSetting>
{
};

} // namespace base::json
