// The filter device's parameters.

#include "corvane/src/document/clip/mixer/device/filter.h"

#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Describes, reads and stores the filter device's parameters by key. Cutoff and resonance are
// reached through one pointer lookup that serves both reading and storing, while the mode is
// converted between its enum and an Integer option index. Storing relies on the descriptor having
// clamped the value beforehand.
template <class D>
requires std::same_as<std::remove_const_t<D>, Filter>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.cutoff)
{
    if (key == "cutoff")
        return &device.cutoff;
    if (key == "resonance")
        return &device.resonance;
    return nullptr;
}

} // namespace

std::optional<ParamDescriptor> param_descriptor(const Filter&, std::string_view key) noexcept
{
    if (key == "mode")
        return pick_param("Mode", filter_mode_labels, 0);
    // The 500 matches the initial `cutoff` in Filter; keep both equal.
    if (key == "cutoff")
        return primary_param(cutoff_param(500.0f));
    if (key == "resonance")
        return resonance_param();
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Filter& device, std::string_view key) noexcept
{
    if (key == "mode")
        return ScalarValue::integer(static_cast<std::int32_t>(device.mode));
    return read_number(number_field(device, key));
}

void store_param_value(Filter& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    // An index of 2 becomes `band_pass`. The cast does not check it, so it must already be within
    // 0..3.
    if (key == "mode" && clamped.as_integer() != nullptr)
        device.mode = static_cast<FilterMode>(*clamped.as_integer());
    else
        store_number(number_field(device, key), clamped);
}

} // namespace corvane::document::clip::mixer::device
