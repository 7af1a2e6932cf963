// The chorus device's parameters.

#include "corvane/src/document/clip/mixer/device/chorus.h"

#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Ties the keys of a chorus to the record's floats and to their descriptors. Both param_value and
// store_param_value find the float through number_field, whose pointer is const or writable as the
// record is. The descriptors are built from constants and do not look at the record, so a
// parameter's range cannot depend on another's current value.
template <class D>
requires std::same_as<std::remove_const_t<D>, Chorus>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.delay)
{
    if (key == "delay")
        return &device.delay;
    if (key == "depth")
        return &device.depth;
    if (key == "rate")
        return &device.rate;
    if (key == "mix")
        return &device.mix;
    return nullptr;
}

} // namespace

std::optional<ParamDescriptor> param_descriptor(const Chorus&, std::string_view key) noexcept
{
    if (key == "delay")
        return primary_param(
            linear_param("Delay", ParamUnit::milliseconds(), 5.0f, 35.0f, 15.0f, 0.1f, 10.0f, 5.0f));
    // Depth is held in milliseconds like the delay, not as a percentage like the mix, so 4 means 4
    // ms.
    if (key == "depth")
        return linear_param("Depth", ParamUnit::milliseconds(), 0.0f, 12.0f, 4.0f, 0.1f, 10.0f, 3.0f);
    if (key == "rate")
        return log_factor_param("Rate", ParamUnit::hertz(), 0.1f, 20.0f, 0.5f, 0.01f);
    if (key == "mix")
        return percent_param("Mix", 0.0f, 100.0f, 35.0f);
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Chorus& device, std::string_view key) noexcept
{
    return read_number(number_field(device, key));
}

void store_param_value(Chorus& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    store_number(number_field(device, key), clamped);
}

} // namespace corvane::document::clip::mixer::device
