// The tremolo device's parameters.

#include "corvane/src/document/clip/mixer/device/tremolo.h"

#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Gives the tremolo's two float parameters their descriptors, and reads and writes them by key.
// Reads and writes find the field through the same lookup, so a key it lacks yields no value and
// stores nothing. Stored values must already be clamped by the matching descriptor.
template <class D>
requires std::same_as<std::remove_const_t<D>, Tremolo>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.depth)
{
    if (key == "depth")
        return &device.depth;
    if (key == "rate")
        return &device.rate;
    return nullptr;
}

} // namespace

std::optional<ParamDescriptor> param_descriptor(const Tremolo&, std::string_view key) noexcept
{
    // Shares its constant with the struct's initialiser, so both defaults match to the bit; the
    // program receives about 0.6.
    if (key == "depth")
        return primary_param(percent_param("Depth", 0.0f, 100.0f, tremolo_depth_default));
    if (key == "rate")
        return log_factor_param("Rate", ParamUnit::hertz(), 0.1f, 20.0f, 4.0f, 0.01f);
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Tremolo& device, std::string_view key) noexcept
{
    return read_number(number_field(device, key));
}

void store_param_value(Tremolo& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    store_number(number_field(device, key), clamped);
}

} // namespace corvane::document::clip::mixer::device
