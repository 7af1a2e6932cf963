// Parameter access of every device kind by key, dispatched to the kind's record.

#include "corvane/src/document/clip/mixer/device/device.h"

#include "base/src/stop.h"

#include <array>
#include <cstddef>
#include <utility>

namespace corvane::document::clip::mixer::device
{

namespace
{

// Gives all device kinds one interface by key: a Device holds one kind's record in a variant, and
// std::visit passes reads and stores to that record's functions. Descriptors come from a table
// built once, indexed by the kind and by the key's position in param_keys. An edit looks up the
// descriptor, clamps, stores and returns the old value. Operator values go through the descriptor
// too, except for gain and for the pan's current value, which have their own paths.
Device::Value default_record(DeviceKind kind) noexcept
{
    switch (kind)
    {
    case DeviceKind::gain:
        return Gain{};
    case DeviceKind::compressor:
        return Compressor{};
    case DeviceKind::filter:
        return Filter{};
    case DeviceKind::distortion:
        return Distortion{};
    case DeviceKind::bitcrusher:
        return Bitcrusher{};
    case DeviceKind::chorus:
        return Chorus{};
    case DeviceKind::flanger:
        return Flanger{};
    case DeviceKind::delay:
        return Delay{};
    case DeviceKind::tremolo:
        return Tremolo{};
    case DeviceKind::pan:
        return Pan{};
    case DeviceKind::to_stereo:
        return ToStereo{};
    case DeviceKind::subtractive:
        break;
    }
    return new_subtractive_device().value();
}

// The most parameters a kind has.
constexpr std::size_t max_params_per_kind = 15;

using KindDescriptors = std::array<std::optional<ParamDescriptor>, max_params_per_kind>;

// The descriptors of the kind at `index` in key order. The kinds' descriptors ignore the record's values, so
// a plain record serves: the subtractive default itself goes through the setter, which looks descriptors up.
template <std::size_t index> KindDescriptors descriptors_of_alternative() noexcept
{
    // The cast makes the variant index the kind's value, so the enumerators and the alternatives
    // of Device::Value must stand in the same order.
    std::span<const std::string_view> keys = Device::param_keys(static_cast<DeviceKind>(index));
    // This has to run before the loop, which writes to an array of fixed size without checking
    // bounds.
    base::check(keys.size() <= max_params_per_kind, "a device kind has at most 15 parameters");
    // Making a Device of the kind here instead would, for the subtractive, go through the setter
    // and re-enter kind_descriptors while its static table is still being initialised, which is
    // undefined behaviour.
    const std::variant_alternative_t<index, Device::Value> record{};
    KindDescriptors descriptors;
    // Slots past the last key stay empty: the bitcrusher's 3 keys fill slots 0 to 2 and leave 3 to
    // 14 without a descriptor.
    for (std::size_t i = 0; i < keys.size(); ++i)
        descriptors[i] = device::param_descriptor(record, keys[i]);
    return descriptors;
}

template <std::size_t... index>
std::array<KindDescriptors, sizeof...(index)> all_descriptors(std::index_sequence<index...>) noexcept
{
    return {descriptors_of_alternative<index>()...};
}

// Every kind's descriptors in key order, built and checked once: they depend on the kind alone, and building
// one runs its checks, which the per-parameter lookups of a read or an edit would otherwise repeat.
const KindDescriptors& kind_descriptors(DeviceKind kind) noexcept
{
    // The first call builds the table for all kinds, and the language makes that initialisation
    // safe across threads. The builder's array is sized by the variant and this one by
    // all_device_kinds, so a kind added to only one of them does not compile.
    static const std::array<KindDescriptors, all_device_kinds.size()> table =
        all_descriptors(std::make_index_sequence<std::variant_size_v<Device::Value>>());
    return table[static_cast<std::size_t>(kind)];
}

} // namespace

Device::Device(DeviceKind kind) noexcept : value_(default_record(kind)) {}

// The order of a list matters beyond display: a key's position here is also the slot of its
// descriptor in the table.
std::span<const std::string_view> Device::param_keys(DeviceKind kind) noexcept
{
    switch (kind)
    {
    case DeviceKind::gain:
        return gain_param_keys;
    case DeviceKind::compressor:
        return compressor_param_keys;
    case DeviceKind::filter:
        return filter_param_keys;
    case DeviceKind::distortion:
        return distortion_param_keys;
    case DeviceKind::bitcrusher:
        return bitcrusher_param_keys;
    case DeviceKind::chorus:
        return chorus_param_keys;
    case DeviceKind::flanger:
        return flanger_param_keys;
    case DeviceKind::delay:
        return delay_param_keys;
    case DeviceKind::tremolo:
        return tremolo_param_keys;
    case DeviceKind::pan:
        return pan_param_keys;
    case DeviceKind::to_stereo:
        return to_stereo_param_keys;
    case DeviceKind::subtractive:
        break;
    }
    return subtractive_param_keys;
}

std::optional<ScalarValue> Device::param_value(const DeviceParamId& key) const noexcept
{
    // The namespace qualifier is needed, because inside the class the plain name finds this member
    // and hides the records' free functions.
    return std::visit([&](const auto& record) { return device::param_value(record, key.view()); }, value_);
}

std::optional<ScalarValue> Device::set_param_value(const DeviceParamId& key,
                                                   const ScalarValue& value) noexcept
{
    // An unknown key, or a value the descriptor cannot clamp, returns none before anything is
    // written, so a failed edit leaves the device as it was.
    std::optional<ParamDescriptor> descriptor = param_descriptor(key);
    if (!descriptor)
        return std::nullopt;
    std::optional<ScalarValue> clamped = descriptor->clamp(value);
    if (!clamped)
        return std::nullopt;
    // Read before the store, or the caller would get the new value back. Setting the default
    // bitcrusher's bits to 30 stores 24 and returns 8.
    std::optional<ScalarValue> previous = param_value(key);
    std::visit([&](auto& record) { store_param_value(record, key.view(), *clamped); }, value_);
    return previous;
}

std::optional<ParamDescriptor> Device::param_descriptor(const DeviceParamId& key) const noexcept
{
    std::span<const std::string_view> keys = param_keys(kind());
    // The lists are short, at most 15 keys, so a linear search does; the position found also picks
    // the descriptor.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key.view())
            return kind_descriptors(kind())[i];
    return std::nullopt;
}

std::optional<tarnel::data_type::Scalar> Device::operator_value(const DeviceParamId& key,
                                                                const ScalarValue& value) const noexcept
{
    // Gain skips the descriptor's conversion: gain_operator_value alone decides the result, and a
    // key other than "gain" gives none.
    if (kind() == DeviceKind::gain)
        return key.view() == "gain" ? gain_operator_value(value) : std::nullopt;
    std::optional<ParamDescriptor> descriptor = param_descriptor(key);
    if (!descriptor)
        return std::nullopt;
    // A known key can still end without a result when the descriptor has no operator value for
    // what was passed.
    std::optional<float> program = descriptor->operator_value(value);
    if (!program)
        return std::nullopt;
    return tarnel::data_type::Scalar::f32(*program);
}

std::optional<tarnel::data_type::Scalar>
Device::current_operator_value(const DeviceParamId& key) const noexcept
{
    // The pan's percent is a view of its fraction; going through the percent could lose the last bit.
    if (const Pan* pan = std::get_if<Pan>(&value_))
    {
        if (key.view() != "pan")
            return std::nullopt;
        return tarnel::data_type::Scalar::f32(pan->pan);
    }
    std::optional<ScalarValue> current = param_value(key);
    if (!current)
        return std::nullopt;
    // The stored value takes the same conversion as a proposed one, so asking for the current
    // value and passing that value to operator_value agree for kinds other than pan.
    return operator_value(key, *current);
}

std::optional<float> Device::scale_depth(const DeviceParamId& key, float depth) const noexcept
{
    std::optional<ParamDescriptor> descriptor = param_descriptor(key);
    if (!descriptor)
        return std::nullopt;
    // Only the descriptor's quantity is used, so the result depends on the kind, the key and the
    // depth, not on the parameter's current value.
    return descriptor->quantity.scale_depth(depth);
}

bool operator==(const Device& a, const Device& b) noexcept
{
    // Devices of different kinds are unequal whatever their values; within a kind the records' own
    // comparison decides.
    return a.value_ == b.value_;
}

} // namespace corvane::document::clip::mixer::device
