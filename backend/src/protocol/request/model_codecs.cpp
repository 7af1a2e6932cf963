// Conversions between the model's value types and their wire twins.

#include "backend/src/protocol/request/model_codecs.h"

#include <utility>

namespace backend::protocol::request::wire
{

namespace
{
using ModelSetting = corvane::document::clip::inputs::InputSetting;
} // namespace

corvane::document::data_type::ChannelType to_model(const ChannelType& type) noexcept
{
    using corvane::document::data_type::ChannelLayout;
    if (const auto* layout = std::get_if<0>(&type))
        return corvane::document::data_type::ChannelType::audio(to_model<ChannelLayout>(*layout));
    return corvane::document::data_type::ChannelType::notes();
}

ChannelType to_wire(corvane::document::data_type::ChannelType type) noexcept
{
    if (auto layout = type.layout())
        return ChannelType(std::in_place_index<0>, to_wire<ChannelLayout>(*layout));
    return ChannelType(std::in_place_index<1>);
}

corvane::document::ScalarValue to_model(const ScalarValue& value) noexcept
{
    using corvane::document::ScalarValue;
    if (const bool* b = std::get_if<0>(&value))
        return ScalarValue::boolean(*b);
    if (const std::int32_t* i = std::get_if<1>(&value))
        return ScalarValue::integer(*i);
    return ScalarValue::decimal(std::get<2>(value));
}

ScalarValue to_wire(const corvane::document::ScalarValue& value) noexcept
{
    if (const bool* b = value.as_bool())
        return ScalarValue(std::in_place_index<0>, *b);
    if (const std::int32_t* i = value.as_integer())
        return ScalarValue(std::in_place_index<1>, *i);
    return ScalarValue(std::in_place_index<2>, *value.as_decimal());
}

ModelSetting to_model(const InputSetting& setting) noexcept
{
    switch (setting.index())
    {
    case 0:
        return ModelSetting{ModelSetting::Bipolar{std::get<0>(setting)}};
    case 1:
        return ModelSetting{ModelSetting::Default{to_model(std::get<1>(setting))}};
    case 2:
        return ModelSetting{ModelSetting::Min{to_model(std::get<2>(setting))}};
    default:
        break;
    }
    return ModelSetting{ModelSetting::Max{to_model(std::get<3>(setting))}};
}

InputSetting to_wire(const ModelSetting& setting) noexcept
{
    if (const auto* bipolar = std::get_if<ModelSetting::Bipolar>(&setting.value))
        return InputSetting(std::in_place_index<0>, bipolar->value);
    if (const auto* value = std::get_if<ModelSetting::Default>(&setting.value))
        return InputSetting(std::in_place_index<1>, to_wire(value->value));
    if (const auto* min = std::get_if<ModelSetting::Min>(&setting.value))
        return InputSetting(std::in_place_index<2>, to_wire(min->value));
    return InputSetting(std::in_place_index<3>, to_wire(std::get<ModelSetting::Max>(setting.value).value));
}

} // namespace backend::protocol::request::wire
