// The pan device's one parameter, in percent outside and as a fraction inside.

#include "corvane/src/document/clip/mixer/device/pan.h"

#include "corvane/src/document/clip/mixer/device/param_rows.h"

#include <algorithm>

namespace corvane::document::clip::mixer::device
{

// Shows the pan in percent while the device holds a fraction: reading multiplies by 100 and
// storing by 0.01, so 25 percent is held as 0.25.
ParamDescriptor pan_descriptor() noexcept
{
    return primary_param(percent_param("Pan", -100.0f, 100.0f, 0.0f, 50.0f));
}

std::optional<ParamDescriptor> param_descriptor(const Pan&, std::string_view key) noexcept
{
    if (key == "pan")
        return pan_descriptor();
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Pan& device, std::string_view key) noexcept
{
    if (key != "pan")
        return std::nullopt;
    // The field can also be set without going through a key, so the range is enforced again here:
    // a held 1.5 reads as 100.
    return ScalarValue::decimal(std::clamp(device.pan, -1.0f, 1.0f) * 100.0f);
}

void store_param_value(Pan& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    // A value that is not a Decimal leaves the pan as it was.
    if (key == "pan" && clamped.as_decimal() != nullptr)
        device.pan = *clamped.as_decimal() * 0.01f;
}

} // namespace corvane::document::clip::mixer::device
