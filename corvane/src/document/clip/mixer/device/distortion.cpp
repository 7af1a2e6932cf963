// The distortion device's parameters.

#include "corvane/src/document/clip/mixer/device/distortion.h"

#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Links the distortion device's parameter keys to its fields. The four float parameters share one
// lookup that yields a pointer to the field, const when the device is const, or null for any other
// key; reading and storing both go through it. The type is an enum, so it bypasses that lookup and
// travels as an Integer option index. Storing checks no range, so a value has to pass the
// descriptor's clamp first.
template <class D>
requires std::same_as<std::remove_const_t<D>, Distortion>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.drive)
{
    if (key == "drive")
        return &device.drive;
    if (key == "bias")
        return &device.bias;
    if (key == "output")
        return &device.output;
    if (key == "mix")
        return &device.mix;
    return nullptr;
}

} // namespace

std::optional<ParamDescriptor> param_descriptor(const Distortion&, std::string_view key) noexcept
{
    // The defaults given here repeat the member initializers of Distortion (index 0 is `soft`), so
    // the two are to be changed together.
    if (key == "type")
        return pick_param("Type", distortion_type_labels, 0);
    if (key == "drive")
        return primary_param(decibel_param("Drive", 0.0f, 36.0f, 12.0f));
    if (key == "bias")
        return percent_param("Bias", -100.0f, 100.0f, 0.0f);
    if (key == "output")
        return decibel_param("Output", -24.0f, 6.0f, 0.0f);
    if (key == "mix")
        return percent_param("Mix", 0.0f, 100.0f, 100.0f);
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Distortion& device, std::string_view key) noexcept
{
    if (key == "type")
        return ScalarValue::integer(static_cast<std::int32_t>(device.type));
    return read_number(number_field(device, key));
}

void store_param_value(Distortion& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    // The cast takes any integer, so the index must already lie in 0..5; 4, for example, becomes
    // `sine_fold`.
    if (key == "type" && clamped.as_integer() != nullptr)
        device.type = static_cast<DistortionType>(*clamped.as_integer());
    else
        store_number(number_field(device, key), clamped);
}

} // namespace corvane::document::clip::mixer::device
