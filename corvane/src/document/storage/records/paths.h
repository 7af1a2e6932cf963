#pragma once
// Stored input paths: the targets of a clip's modulations, the keys of its stored modulation maps, in the
// order those maps keep. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"
#include "corvane/src/document/storage/records/values.h"

#include <compare>
#include <variant>

namespace corvane::document::storage::records
{

struct DeviceParamPathV5
{
    ChannelId channel;
    StepId step;
    DeviceParamId param;

    friend constexpr auto operator<=>(const DeviceParamPathV5&, const DeviceParamPathV5&) = default;
};
constexpr auto json_record(std::type_identity<DeviceParamPathV5>)
{
    using base::json::field;
    return base::json::record<DeviceParamPathV5>(
        "DeviceParamPathV5", field<&DeviceParamPathV5::channel>("channel"),
        field<&DeviceParamPathV5::step>("step"), field<&DeviceParamPathV5::param>("param"));
}

struct InstanceInputPathV11
{
    InstanceId instance;
    ClipInputId input;

    friend constexpr auto operator<=>(const InstanceInputPathV11&, const InstanceInputPathV11&) = default;
};
constexpr auto json_record(std::type_identity<InstanceInputPathV11>)
{
    using base::json::field;
    return base::json::record<InstanceInputPathV11>("InstanceInput",
                                                    field<&InstanceInputPathV11::instance>("instance"),
                                                    field<&InstanceInputPathV11::input>("input"));
}

// The context has one value, so two such paths with one instance are equal.
struct InstanceContextPathV11
{
    InstanceId instance;
    ContextKindV11 context = ContextKindV11::tempo;

    friend constexpr auto operator<=>(const InstanceContextPathV11&, const InstanceContextPathV11&) = default;
};
constexpr auto json_record(std::type_identity<InstanceContextPathV11>)
{
    using base::json::field;
    return base::json::record<InstanceContextPathV11>("InstanceContext",
                                                      field<&InstanceContextPathV11::instance>("instance"),
                                                      field<&InstanceContextPathV11::context>("context"));
}

struct ModulatorParamPathV11
{
    ModulatorId modulator;
    ModulatorParamId param;

    friend constexpr auto operator<=>(const ModulatorParamPathV11&, const ModulatorParamPathV11&) = default;
};
constexpr auto json_record(std::type_identity<ModulatorParamPathV11>)
{
    using base::json::field;
    return base::json::record<ModulatorParamPathV11>("ModulatorParam",
                                                     field<&ModulatorParamPathV11::modulator>("modulator"),
                                                     field<&ModulatorParamPathV11::param>("param"));
}

// Ordered by kind in declaration order, then by fields in order: identifiers by their bytes, text ids byte
// by byte with a prefix first.
struct InputPathV11 : std::variant<CoreInputId, InstanceInputPathV11, InstanceContextPathV11,
                                   DeviceParamPathV5, ModulatorParamPathV11>
{
    using variant::variant;

    friend std::strong_ordering operator<=>(const InputPathV11& a, const InputPathV11& b)
    {
        return cmp(a, b);
    }
    friend bool operator==(const InputPathV11& a, const InputPathV11& b) { return cmp(a, b) == 0; }
    static std::strong_ordering cmp(const InputPathV11& a, const InputPathV11& b);
};
constexpr auto json_union(std::type_identity<InputPathV11>)
{
    using base::json::variant;
    return base::json::external_union<InputPathV11>(
        "InputPathV11", variant<0>("core_input"), variant<1>("instance_input"),
        variant<2>("instance_context"), base::json::newtype_variant<3>("device_param"),
        variant<4>("modulator_param"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::InputPathV11>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::InputPathV11>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::InputPathV11>;

namespace corvane::document::storage::records
{

// "DeviceParamPathV5 { channel: ChannelId(…), step: StepId(…), param: DeviceParamId(\"…\") }".
void write_debug(DebugWriter& writer, const DeviceParamPathV5& path);
// "CoreInput(CoreInputId(\"…\"))", "InstanceInput { instance, input }", "InstanceContext { instance, context
// }", "DeviceParam(DeviceParamPathV5 { … })", "ModulatorParam { modulator, param }".
void write_debug(DebugWriter& writer, const InputPathV11& path);

} // namespace corvane::document::storage::records
