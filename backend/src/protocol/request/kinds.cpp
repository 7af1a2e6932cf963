// The readers of kinds, input settings, channel types and scalar values: each is its codec over buffered
// content.

#include "backend/src/protocol/request/kinds.h"

#include "base/src/json/io.h"

namespace backend::protocol::request
{

namespace
{

// Starts from `start` rather than an empty value, which a scalar value or a channel type does not have.
template <class T> base::Result<T> read_buffered(const base::json::Value& content, T start)
{
    base::json::ValueSource source(content, base::json::Flavour::buffered);
    BASE_JSON_TRY(base::json::Codec<T>::read(static_cast<base::json::Source&>(source), start));
    return start;
}

} // namespace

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

base::Result<corvane::document::data_type::ChannelType>
deserialize_channel_type(const base::json::Value& content)
{
    return read_buffered(content, corvane::document::data_type::ChannelType::notes());
}

base::Result<corvane::document::ScalarValue> deserialize_scalar_value(const base::json::Value& content)
{
    return read_buffered(content, corvane::document::ScalarValue::boolean(false));
}

} // namespace backend::protocol::request
