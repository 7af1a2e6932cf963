// The readers of kinds, input settings, channel types and scalar values: each is its codec over buffered
// content.

#include "backend/src/protocol/request/kinds.h"

#include "backend/src/protocol/request/buffered.h"

namespace backend::protocol::request
{

// Each reader gives read_buffered an explicit starting value, which the type's codec overwrites
// from the buffered content. The start is a placeholder and not a fallback: a failed read returns
// the error. No state is shared and no call order is needed.
base::Result<corvane::document::ValueKind> deserialize_input_kind(const base::json::Value& content)
{
    return read_buffered(content, corvane::document::ValueKind{});
}

base::Result<ModulatorKind> deserialize_modulator_kind(const base::json::Value& content)
{
    return read_buffered(content, ModulatorKind{});
}

base::Result<corvane::document::clip::mixer::device::DeviceKind>
deserialize_device_kind(const base::json::Value& content)
{
    return read_buffered(content, corvane::document::clip::mixer::device::DeviceKind{});
}

base::Result<corvane::document::clip::inputs::InputSetting>
deserialize_input_setting(const base::json::Value& content)
{
    return read_buffered(content, corvane::document::clip::inputs::InputSetting{});
}

// The start is notes because that type needs no layout, whereas audio does.
base::Result<corvane::document::data_type::ChannelType>
deserialize_channel_type(const base::json::Value& content)
{
    return read_buffered(content, corvane::document::data_type::ChannelType::notes());
}

// Starting from a boolean does not fix the kind: integer and decimal content can replace it.
base::Result<corvane::document::ScalarValue> deserialize_scalar_value(const base::json::Value& content)
{
    return read_buffered(content, corvane::document::ScalarValue::boolean(false));
}

} // namespace backend::protocol::request
