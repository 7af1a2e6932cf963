#pragma once
// Stored input paths of older files: version 1 (read from the parsed document) and versions 2 to 4 name a
// device or modulator parameter by its index, versions 5 to 10 by its name. Only the paths of versions 5 to
// 10 key ordered maps, in the order tagged_id_pair_cmp gives. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/paths.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <compare>
#include <cstdint>
#include <variant>

namespace corvane::document::storage::records
{

struct DeviceParamPathV1
{
    ChannelId channel;
    std::uint64_t step_index = 0;
    std::uint64_t param_index = 0;

    friend bool operator==(const DeviceParamPathV1&, const DeviceParamPathV1&) = default;
};
constexpr auto json_record(std::type_identity<DeviceParamPathV1>)
{
    using base::json::field;
    return base::json::record<DeviceParamPathV1>("DeviceParamPathV1",
                                                 field<&DeviceParamPathV1::channel>("channel"),
                                                 field<&DeviceParamPathV1::step_index>("step_index"),
                                                 field<&DeviceParamPathV1::param_index>("param_index"));
}

struct DeviceParamPathV2
{
    ChannelId channel;
    StepId step;
    std::uint64_t param_index = 0;

    friend bool operator==(const DeviceParamPathV2&, const DeviceParamPathV2&) = default;
};
constexpr auto json_record(std::type_identity<DeviceParamPathV2>)
{
    using base::json::field;
    return base::json::record<DeviceParamPathV2>(
        "DeviceParamPathV2", field<&DeviceParamPathV2::channel>("channel"),
        field<&DeviceParamPathV2::step>("step"), field<&DeviceParamPathV2::param_index>("param_index"));
}

// A modulator parameter by its index (versions 1 to 4).
struct ModulatorParamPathV1
{
    ModulatorId modulator;
    std::uint64_t param_index = 0;

    friend bool operator==(const ModulatorParamPathV1&, const ModulatorParamPathV1&) = default;
};
constexpr auto json_record(std::type_identity<ModulatorParamPathV1>)
{
    using base::json::field;
    return base::json::record<ModulatorParamPathV1>("ModulatorParam",
                                                    field<&ModulatorParamPathV1::modulator>("modulator"),
                                                    field<&ModulatorParamPathV1::param_index>("param_index"));
}

// Version 1, from the parsed document only: there the instance input and modulator parameter records are
// objects, while the device parameter path may also be an array of its three values.
struct InputPathV1 : std::variant<CoreInputId, InstanceInputPathV11, DeviceParamPathV1, ModulatorParamPathV1>
{
    using variant::variant;

    static base::Result<InputPathV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_union(std::type_identity<InputPathV1>)
{
    using base::json::variant;
    return base::json::external_union<InputPathV1>(
        "InputPathV1", variant<0>("core_input"), variant<1>("instance_input"),
        base::json::newtype_variant<2>("device_param"), variant<3>("modulator_param"));
}

// Versions 2 to 4, read from text; kept in stored order, never compared.
struct InputPathV2 : std::variant<CoreInputId, InstanceInputPathV11, DeviceParamPathV2, ModulatorParamPathV1>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<InputPathV2>)
{
    using base::json::variant;
    return base::json::external_union<InputPathV2>(
        "InputPathV2", variant<0>("core_input"), variant<1>("instance_input"),
        base::json::newtype_variant<2>("device_param"), variant<3>("modulator_param"));
}

struct InputPathV5;
// The order of the path maps of versions 5 to 10: kind in declaration order, then the fields in order,
// identifiers by their bytes, names byte by byte with a prefix first. Equal only when every field is.
std::strong_ordering tagged_id_pair_cmp(const InputPathV5& a, const InputPathV5& b);

// Versions 5 to 10: the kinds of the current path but the instance context.
struct InputPathV5 : std::variant<CoreInputId, InstanceInputPathV11, DeviceParamPathV5, ModulatorParamPathV11>
{
    using variant::variant;

    friend std::strong_ordering operator<=>(const InputPathV5& a, const InputPathV5& b)
    {
        return tagged_id_pair_cmp(a, b);
    }
    friend bool operator==(const InputPathV5& a, const InputPathV5& b)
    {
        return tagged_id_pair_cmp(a, b) == 0;
    }
};
constexpr auto json_union(std::type_identity<InputPathV5>)
{
    using base::json::variant;
    return base::json::external_union<InputPathV5>(
        "InputPathV5", variant<0>("core_input"), variant<1>("instance_input"),
        base::json::newtype_variant<2>("device_param"), variant<3>("modulator_param"));
}

// "CoreInput(CoreInputId(\"…\"))", "InstanceInput { instance, input }", "DeviceParam(DeviceParamPathV5 { …
// })", "ModulatorParam { modulator, param }".
void write_debug(DebugWriter& writer, const InputPathV5& path);

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::InputPathV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::InputPathV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::InputPathV1>;
template <>
struct base::json::Codec<corvane::document::storage::records::InputPathV2>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::InputPathV2>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::InputPathV2>;
template <>
struct base::json::Codec<corvane::document::storage::records::InputPathV5>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::InputPathV5>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::InputPathV5>;
