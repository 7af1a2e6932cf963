// The delay device's parameters.

#include "corvane/src/document/clip/mixer/device/delay.h"

#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Ties the keys of a delay to the record's floats and to their descriptors. The key "delay" names
// the time in milliseconds, not the device. Lookup in number_field serves both reading and
// storing, with constness taken from the record.
template <class D>
requires std::same_as<std::remove_const_t<D>, Delay>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.delay)
{
    if (key == "delay")
        return &device.delay;
    if (key == "feedback")
        return &device.feedback;
    if (key == "mix")
        return &device.mix;
    return nullptr;
}

} // namespace

std::optional<ParamDescriptor> param_descriptor(const Delay&, std::string_view key) noexcept
{
    if (key == "delay")
        return primary_param(
            log_factor_param("Delay", ParamUnit::milliseconds(), 1.0f, 2000.0f, 350.0f, 0.1f));
    // Feedback ends at 95 percent where the mix reaches 100: below full feedback each repeat comes
    // back weaker than the last, so the echoes die away.
    if (key == "feedback")
        return percent_param("Feedback", 0.0f, 95.0f, 35.0f);
    if (key == "mix")
        return percent_param("Mix", 0.0f, 100.0f, 35.0f);
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Delay& device, std::string_view key) noexcept
{
    return read_number(number_field(device, key));
}

void store_param_value(Delay& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    store_number(number_field(device, key), clamped);
}

} // namespace corvane::document::clip::mixer::device
