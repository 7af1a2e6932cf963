// Device parameters turned into the views of knobs and menus.

#include "backend/src/mapping/param_views.h"

#include "backend/src/mapping/messages.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/drag.h"
#include "corvane/src/document/clip/modulation/depth.h"
#include "corvane/src/document/debug_text.h"
#include "tarnel/src/data_type/float_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace backend::mapping
{

namespace
{

using corvane::document::ScalarValue;
using corvane::document::clip::LogDepthUnit;
using corvane::document::clip::mixer::device::NumberQuantity;
using corvane::document::clip::mixer::device::ParamDescriptor;
using corvane::document::clip::mixer::device::ParamUnit;
using protocol::answer::DragSpec;
using protocol::answer::ValueScale;

[[noreturn]] void stop_param_kind_mismatch(const corvane::document::DeviceParamId& key,
                                           const ScalarValue& value,
                                           const ScalarValue& default_value) noexcept
{
    const std::string key_text = key.to_string();
    const std::string value_text = corvane::document::debug_text(value);
    const std::string default_text = corvane::document::debug_text(default_value);
    base::fatal_stopf(messages::param_kind_mismatch, key_text.c_str(), value_text.c_str(),
                      default_text.c_str());
}

// The unit a value and a linear depth are shown in; a compression ratio's depth is a percentage.
std::string_view param_unit_label(const ParamUnit& unit) noexcept
{
    if (unit.kind() == ParamUnit::Kind::compression_ratio)
        return "%";
    std::optional<std::string_view> label = unit.label();
    base::check(label.has_value(), messages::depth_label);
    return *label;
}

protocol::answer::ParamFormat param_value_format(const ParamUnit& unit)
{
    if (unit.kind() == ParamUnit::Kind::compression_ratio)
        return protocol::answer::CompressionRatioFormat{};
    return protocol::answer::UnitFormat{std::string(param_unit_label(unit))};
}

protocol::answer::NumberFormat param_depth_format(const NumberQuantity& number)
{
    std::optional<LogDepthUnit> log_unit = number.drag.scale.log_depth_unit();
    if (!log_unit)
        return protocol::answer::UnitFormat{std::string(param_unit_label(number.unit))};
    if (*log_unit == LogDepthUnit::semitones)
        return protocol::answer::SemitonesFormat{};
    return protocol::answer::FactorFormat{};
}

DragSpec param_depth_drag(const NumberQuantity& number)
{
    if (!number.drag.scale.is_log())
        return DragSpec{ValueScale::linear, number.drag.interval, number.drag.rate};
    // Written as a negated test so that a NaN rate stops too.
    if (!(number.drag.rate > 0.0f))
        base::fatal_stopf(messages::positive_drag_rate,
                          tarnel::data_type::float_text(number.drag.rate).c_str());
    return DragSpec{ValueScale::linear, log_depth_drag_interval, number.drag.rate};
}

protocol::answer::QuantityParamView quantity_param_view(const ParamDescriptor& descriptor,
                                                        const NumberQuantity& number, float value,
                                                        float default_value)
{
    // The bound the model states or derives from the span (base-2 logarithms of its ends on a logarithmic
    // scale); a reversed span stops there.
    std::optional<corvane::document::clip::modulation::DepthBound> bound = descriptor.quantity.depth_bound();
    const bool log = number.drag.scale.is_log();
    protocol::answer::QuantityParamView view;
    view.value = value;
    view.default_value = default_value;
    view.min = number.min;
    view.max = number.max;
    view.drag = DragSpec{log ? ValueScale::log : ValueScale::linear, number.drag.interval, number.drag.rate};
    view.format = param_value_format(number.unit);
    view.modulation.min = bound->range.lower;
    view.modulation.max = bound->range.upper;
    view.modulation.default_value = number.depth_start;
    view.modulation.format = param_depth_format(number);
    view.modulation.drag = param_depth_drag(number);
    return view;
}

} // namespace

protocol::answer::ParamView param_view(const corvane::document::DeviceParamId& key,
                                       const std::optional<ParamDescriptor>& descriptor,
                                       const std::optional<ScalarValue>& value)
{
    base::check(descriptor.has_value(), messages::param_described);
    base::check(value.has_value(), messages::param_held);
    protocol::answer::ParamView view;
    view.id = key;
    view.name = std::string(descriptor->label);
    view.is_primary = descriptor->is_primary;
    view.modulation_shape = descriptor->quantity.is_logarithmic() ? ValueScale::log : ValueScale::linear;
    if (descriptor->quantity.as_pick() != nullptr)
    {
        // Clamped into the options, as the program plays it: a held index below zero has no unsigned form.
        const std::optional<ScalarValue> index = descriptor->quantity.clamp_default(*value);
        const std::optional<ScalarValue> default_index =
            descriptor->quantity.clamp_default(descriptor->default_value);
        if (!index || !default_index)
            stop_param_kind_mismatch(key, *value, descriptor->default_value);
        protocol::answer::PickParamView pick;
        pick.index = static_cast<std::uint32_t>(*index->as_integer());
        pick.default_value = static_cast<std::uint32_t>(*default_index->as_integer());
        for (std::string_view label : descriptor->quantity.as_pick()->labels)
            pick.labels.emplace_back(label);
        view.kind = std::move(pick);
        return view;
    }
    const float* number_value = value->as_decimal();
    const float* default_number = descriptor->default_value.as_decimal();
    if (number_value == nullptr || default_number == nullptr)
        stop_param_kind_mismatch(key, *value, descriptor->default_value);
    view.kind =
        quantity_param_view(*descriptor, *descriptor->quantity.as_number(), *number_value, *default_number);
    return view;
}

std::vector<protocol::answer::ParamView>
param_views(const corvane::document::clip::mixer::device::Device& device)
{
    std::vector<protocol::answer::ParamView> views;
    for (std::string_view key_text : device.param_keys(device.kind()))
    {
        const auto key = corvane::document::DeviceParamId::checked(key_text);
        views.push_back(param_view(key, device.param_descriptor(key), device.param_value(key)));
    }
    return views;
}

} // namespace backend::mapping
