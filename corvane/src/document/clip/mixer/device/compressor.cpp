// The compressor device's parameters.

#include "corvane/src/document/clip/mixer/device/compressor.h"

#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Ties the keys of a compressor to the record's floats and to their descriptors. A read or a store
// resolves its key in number_field, while param_descriptor matches the same keys separately, so a
// renamed key has to change in both and in the header's list. The descriptors depend on the key
// alone.
template <class D>
requires std::same_as<std::remove_const_t<D>, Compressor>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.threshold)
{
    if (key == "threshold")
        return &device.threshold;
    if (key == "compression")
        return &device.compression;
    if (key == "knee")
        return &device.knee;
    if (key == "attack")
        return &device.attack;
    if (key == "release")
        return &device.release;
    if (key == "makeup")
        return &device.makeup;
    return nullptr;
}

} // namespace

std::optional<ParamDescriptor> param_descriptor(const Compressor&, std::string_view key) noexcept
{
    if (key == "threshold")
        return primary_param(decibel_param("Threshold", -60.0f, 0.0f, -18.0f));
    // The key and field are "compression" while the label says ratio. The record holds a number
    // from 0 to 100, 75 at first, so code that reads the field directly must not take it for the
    // ratio itself.
    if (key == "compression")
        return linear_param("Ratio", ParamUnit::compression_ratio(), 0.0f, 100.0f, 75.0f, 0.1f, 2.0f, 25.0f,
                            0.01f);
    if (key == "knee")
        return decibel_param("Knee", 0.0f, 24.0f, 6.0f);
    if (key == "attack")
        return log_factor_param("Attack", ParamUnit::milliseconds(), 0.1f, 200.0f, 10.0f, 0.1f);
    if (key == "release")
        return log_factor_param("Release", ParamUnit::milliseconds(), 5.0f, 2000.0f, 120.0f, 0.1f);
    // Makeup runs to both sides of 0 dB, so it can lower the level as well as raise it; its
    // default of 0 changes nothing.
    if (key == "makeup")
        return decibel_param("Makeup", -24.0f, 24.0f, 0.0f);
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Compressor& device, std::string_view key) noexcept
{
    return read_number(number_field(device, key));
}

void store_param_value(Compressor& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    store_number(number_field(device, key), clamped);
}

} // namespace corvane::document::clip::mixer::device
