#pragma once
// The kinds a new input, modulator or device is named by (plain strings), and the input settings, channel
// types and scalar values mutations carry (adjacently tagged by "type" and "value"): the request's own
// modulator kind and the readers of each from buffered content. Any thread; readers keep no state.

#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/value.h"
#include "base/src/result.h"

#include <cstdint>
#include <type_traits>

namespace backend::protocol::request
{

// The kind of a new modulator of a clip's modulation patch.
enum class ModulatorKind : std::uint8_t
{
    random,
    lfo,
};

constexpr auto json_enum(std::type_identity<ModulatorKind>)
{
    return base::json::plain_enum<ModulatorKind>("random", "lfo");
}

// Each reads one value of buffered content and returns it or the first read error; the plain strings refuse
// other nodes against "string or map", the adjacently tagged values against "adjacently tagged enum " and
// their type's name.
base::Result<corvane::document::ValueKind> deserialize_input_kind(const base::json::Value& content);
base::Result<ModulatorKind> deserialize_modulator_kind(const base::json::Value& content);
base::Result<corvane::document::clip::mixer::device::DeviceKind>
deserialize_device_kind(const base::json::Value& content);
base::Result<corvane::document::clip::inputs::InputSetting>
deserialize_input_setting(const base::json::Value& content);
base::Result<corvane::document::data_type::ChannelType>
deserialize_channel_type(const base::json::Value& content);
base::Result<corvane::document::ScalarValue> deserialize_scalar_value(const base::json::Value& content);

} // namespace backend::protocol::request
