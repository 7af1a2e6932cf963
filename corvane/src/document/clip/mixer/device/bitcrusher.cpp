// The bitcrusher device's parameters.

#include "corvane/src/document/clip/mixer/device/bitcrusher.h"

#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Ties the keys of a bitcrusher to the record's floats and to their descriptors. Reads and stores
// share number_field, a template so that a const record gives a pointer to const and a mutable one
// a writable pointer. A new parameter needs an entry there, in param_descriptor and in the
// header's key list.
template <class D>
requires std::same_as<std::remove_const_t<D>, Bitcrusher>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.bits)
{
    if (key == "bits")
        return &device.bits;
    if (key == "rate")
        return &device.rate;
    if (key == "mix")
        return &device.mix;
    return nullptr;
}

} // namespace

std::optional<ParamDescriptor> param_descriptor(const Bitcrusher&, std::string_view key) noexcept
{
    // The 8 repeats the initial value of bits in the record, as 11025 and 100 do for rate and mix
    // below; change each pair together.
    if (key == "bits")
        return primary_param(
            linear_param("Bits", ParamUnit::custom("bits"), 1.0f, 24.0f, 8.0f, 0.1f, 10.0f, 4.0f));
    if (key == "rate")
        return log_factor_param("Rate", ParamUnit::hertz(), 200.0f, 48000.0f, 11025.0f, 1.0f);
    if (key == "mix")
        return percent_param("Mix", 0.0f, 100.0f, 100.0f);
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Bitcrusher& device, std::string_view key) noexcept
{
    return read_number(number_field(device, key));
}

void store_param_value(Bitcrusher& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    store_number(number_field(device, key), clamped);
}

} // namespace corvane::document::clip::mixer::device
