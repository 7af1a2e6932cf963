// The gain device's one parameter.

#include "corvane/src/document/clip/mixer/device/gain.h"

#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Serves the gain device's single decibel level by key and converts a gain value into the F32
// scalar the program uses. One function builds the descriptor for both the keyed lookup and the
// conversion, so they share the same range and default. Storing writes the level without checking
// it against that range.
template <class D>
requires std::same_as<std::remove_const_t<D>, Gain>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.gain)
{
    return key == "gain" ? &device.gain : nullptr;
}

} // namespace

ParamDescriptor gain_descriptor() noexcept
{
    return primary_param(decibel_param("Gain", -60.0f, 12.0f, 0.0f));
}

std::optional<ParamDescriptor> param_descriptor(const Gain&, std::string_view key) noexcept
{
    if (key == "gain")
        return gain_descriptor();
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Gain& device, std::string_view key) noexcept
{
    return read_number(number_field(device, key));
}

void store_param_value(Gain& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    store_number(number_field(device, key), clamped);
}

std::optional<tarnel::data_type::Scalar> gain_operator_value(const ScalarValue& value) noexcept
{
    // The descriptor clamps before converting, so 20 dB is treated as 12 dB and a NaN as the
    // default of 0 dB. The result is still in decibels, not a linear amplitude.
    std::optional<float> program = gain_descriptor().operator_value(value);
    if (!program)
        return std::nullopt;
    return tarnel::data_type::Scalar::f32(*program);
}

} // namespace corvane::document::clip::mixer::device
