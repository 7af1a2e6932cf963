#pragma once
// A mixer device: one record per kind, reached from outside by parameter key. Reads answer none for a key the
// kind does not have; writes clamp into the parameter's range and never refuse a value of the right kind.
// Part of the document: control thread.

#include "corvane/src/document/clip/mixer/device/bitcrusher.h"
#include "corvane/src/document/clip/mixer/device/chorus.h"
#include "corvane/src/document/clip/mixer/device/compressor.h"
#include "corvane/src/document/clip/mixer/device/delay.h"
#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/clip/mixer/device/distortion.h"
#include "corvane/src/document/clip/mixer/device/filter.h"
#include "corvane/src/document/clip/mixer/device/flanger.h"
#include "corvane/src/document/clip/mixer/device/gain.h"
#include "corvane/src/document/clip/mixer/device/pan.h"
#include "corvane/src/document/clip/mixer/device/param_descriptor.h"
#include "corvane/src/document/clip/mixer/device/subtractive.h"
#include "corvane/src/document/clip/mixer/device/to_stereo.h"
#include "corvane/src/document/clip/mixer/device/tremolo.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/value_kind.h"
#include "tarnel/src/data_type/scalar.h"

#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace corvane::document::storage::records
{
struct DeviceV14;
}

namespace corvane::document::clip::mixer::device
{

class Device
{
public:
    // Alternatives in the order of DeviceKind.
    using Value = std::variant<Gain, Compressor, Filter, Distortion, Bitcrusher, Chorus, Flanger, Delay,
                               Tremolo, Pan, ToStereo, Subtractive>;

    // The device a user gets when adding one of `kind`: every parameter at its default.
    explicit Device(DeviceKind kind) noexcept;
    template <class Record>
    requires std::is_constructible_v<Value, Record>
    explicit Device(const Record& record) noexcept : value_(record) {}

    DeviceKind kind() const noexcept { return static_cast<DeviceKind>(value_.index()); }
    const Value& value() const noexcept { return value_; }
    Value& value() noexcept { return value_; }

    // The keys of a kind's parameters, in the order the parameter view lists them.
    static std::span<const std::string_view> param_keys(DeviceKind kind) noexcept;
    // The device of a stored record with every parameter brought into its range (storage/stored_device.cpp).
    static Device from_stored_clamped(const storage::records::DeviceV14& record);

    // Decimal for a number parameter, Integer (the option index) for a pick.
    std::optional<ScalarValue> param_value(const DeviceParamId& key) const noexcept;
    // Clamps and stores the value and answers the previous one; none, changing nothing, for a key the kind
    // does not have or a value of the wrong kind.
    std::optional<ScalarValue> set_param_value(const DeviceParamId& key, const ScalarValue& value) noexcept;
    std::optional<ParamDescriptor> param_descriptor(const DeviceParamId& key) const noexcept;

    // The F32 value the compiled program uses for `value` of that parameter.
    std::optional<tarnel::data_type::Scalar> operator_value(const DeviceParamId& key,
                                                            const ScalarValue& value) const noexcept;
    // The same for the current value, except that the pan answers its stored fraction unchanged: the base of
    // a modulated parameter.
    std::optional<tarnel::data_type::Scalar> current_operator_value(const DeviceParamId& key) const noexcept;
    // A modulation depth in program units: the depth times the parameter's factor (1 for a pick).
    std::optional<float> scale_depth(const DeviceParamId& key, float depth) const noexcept;

    friend bool operator==(const Device& a, const Device& b) noexcept;

private:
    Value value_;
};

} // namespace corvane::document::clip::mixer::device
