#pragma once
// The addresses of one settable value inside a clip: a device parameter's path, what a value, preview or
// modulation targets (`InputPath`) and where a stored value lives (`StoredValueTarget`). Plain values, hashed
// and totally ordered: the variant in declared order first, then the fields in declared order.

#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <compare>
#include <cstddef>
#include <variant>

namespace corvane::document
{

struct DeviceParamPath
{
    ChannelId channel;
    StepId step;
    DeviceParamId param;

    friend constexpr auto operator<=>(const DeviceParamPath&, const DeviceParamPath&) = default;
};

struct InputPath
{
    // An input of the clip's own core.
    struct CoreInput
    {
        CoreInputId input;
        friend constexpr auto operator<=>(const CoreInput&, const CoreInput&) = default;
    };
    // An input of the child clip an instance plays.
    struct InstanceInput
    {
        InstanceId instance;
        ClipInputId input;
        friend constexpr auto operator<=>(const InstanceInput&, const InstanceInput&) = default;
    };
    struct InstanceContext
    {
        InstanceId instance;
        clip::context::ContextKind context;
        friend constexpr auto operator<=>(const InstanceContext&, const InstanceContext&) = default;
    };
    struct DeviceParam
    {
        DeviceParamPath path;
        friend constexpr auto operator<=>(const DeviceParam&, const DeviceParam&) = default;
    };
    struct ModulatorParam
    {
        ModulatorId modulator;
        ModulatorParamId param;
        friend constexpr auto operator<=>(const ModulatorParam&, const ModulatorParam&) = default;
    };

    std::variant<CoreInput, InstanceInput, InstanceContext, DeviceParam, ModulatorParam> value;

    friend auto operator<=>(const InputPath&, const InputPath&) = default;

    std::size_t hash() const noexcept;
};

struct StoredValueTarget
{
    struct Core
    {
        CoreInputId input;
        friend constexpr auto operator<=>(const Core&, const Core&) = default;
    };
    struct Instance
    {
        InstanceId instance;
        ClipInputId input;
        friend constexpr auto operator<=>(const Instance&, const Instance&) = default;
    };
    struct InstanceContext
    {
        InstanceId instance;
        clip::context::ContextKind context;
        friend constexpr auto operator<=>(const InstanceContext&, const InstanceContext&) = default;
    };

    std::variant<Core, Instance, InstanceContext> value;

    friend auto operator<=>(const StoredValueTarget&, const StoredValueTarget&) = default;

    std::size_t hash() const noexcept;
};

std::size_t hash_value(const DeviceParamPath& path) noexcept;

// "DeviceParamPath { channel: …, step: …, param: … }".
void write_debug(DebugWriter& writer, const DeviceParamPath& path);
// "CoreInput(…)", "InstanceInput { instance, input }", "InstanceContext { instance, context }",
// "DeviceParam(DeviceParamPath { … })", "ModulatorParam { modulator, param }".
void write_debug(DebugWriter& writer, const InputPath& path);
// "Core(…)", "Instance { instance, input }", "InstanceContext { instance, context }".
void write_debug(DebugWriter& writer, const StoredValueTarget& target);

} // namespace corvane::document

template <> struct std::hash<corvane::document::DeviceParamPath>
{
    std::size_t operator()(const corvane::document::DeviceParamPath& path) const noexcept
    {
        return corvane::document::hash_value(path);
    }
};

template <> struct std::hash<corvane::document::InputPath>
{
    std::size_t operator()(const corvane::document::InputPath& path) const noexcept { return path.hash(); }
};

template <> struct std::hash<corvane::document::StoredValueTarget>
{
    std::size_t operator()(const corvane::document::StoredValueTarget& target) const noexcept
    {
        return target.hash();
    }
};
