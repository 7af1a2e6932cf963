// Hashes and debug texts of device parameter paths, input paths and stored value targets.

#include "corvane/src/document/input_path.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/hash.h"

namespace corvane::document
{

namespace
{

// Hashing and debug writing both work by asking a variant which alternative it holds and then
// handling that alternative's ids. The hashes run each id through std::hash by way of hash_of and
// join the results with hash_combine, while the write_debug overloads send the same ids to a
// DebugWriter under fixed names. An alternative added to either variant needs a branch in both,
// since one without a branch hashes by its index alone and writes nothing.
template <class T> std::size_t hash_of(const T& value) noexcept
{
    return std::hash<T>{}(value);
}

} // namespace

std::size_t hash_value(const DeviceParamPath& path) noexcept
{
    // hash_combine is not symmetric, so the nesting order is part of the result: channel, then
    // step, then param.
    return hash_combine(hash_combine(hash_of(path.channel), hash_of(path.step)), hash_of(path.param));
}

// An InstanceContext contributes its instance alone, so two contexts of one instance share a hash
// and only equality tells them apart.
std::size_t InputPath::hash() const noexcept
{
    std::size_t content = 0;
    if (const auto* core = std::get_if<CoreInput>(&value))
        content = hash_of(core->input);
    else if (const auto* instance = std::get_if<InstanceInput>(&value))
        content = hash_combine(hash_of(instance->instance), hash_of(instance->input));
    else if (const auto* context = std::get_if<InstanceContext>(&value))
        content = hash_of(context->instance);
    else if (const auto* device = std::get_if<DeviceParam>(&value))
        content = hash_value(device->path);
    else if (const auto* modulator = std::get_if<ModulatorParam>(&value))
        content = hash_combine(hash_of(modulator->modulator), hash_of(modulator->param));
    // The index keeps alternatives with equal content apart: with a 64-bit size_t and content 0,
    // index 0 gives 0x9e3779b97f4a7c15 and index 1 gives 0x9e3779b97f4a7c54.
    return hash_combine(value.index(), content);
}

std::size_t StoredValueTarget::hash() const noexcept
{
    std::size_t content = 0;
    if (const auto* core = std::get_if<Core>(&value))
        content = hash_of(core->input);
    else if (const auto* instance = std::get_if<Instance>(&value))
        content = hash_combine(hash_of(instance->instance), hash_of(instance->input));
    else if (const auto* context = std::get_if<InstanceContext>(&value))
        content = hash_of(context->instance);
    // Mixed in the same way as for InputPath, with the index as the seed.
    return hash_combine(value.index(), content);
}

void write_debug(DebugWriter& writer, const DeviceParamPath& path)
{
    writer.record("DeviceParamPath")
        .field("channel", path.channel)
        .field("step", path.step)
        .field("param", path.param)
        .finish();
}

// Alternatives with one unnamed part are written as tuples, those with two named parts as records.
// A device parameter passes its whole path as a single field.
void write_debug(DebugWriter& writer, const InputPath& path)
{
    if (const auto* core = std::get_if<InputPath::CoreInput>(&path.value))
        writer.tuple("CoreInput").field(core->input).finish();
    else if (const auto* instance = std::get_if<InputPath::InstanceInput>(&path.value))
        writer.record("InstanceInput")
            .field("instance", instance->instance)
            .field("input", instance->input)
            .finish();
    else if (const auto* context = std::get_if<InputPath::InstanceContext>(&path.value))
        writer.record("InstanceContext")
            .field("instance", context->instance)
            .field("context", context->context)
            .finish();
    else if (const auto* device = std::get_if<InputPath::DeviceParam>(&path.value))
        writer.tuple("DeviceParam").field(device->path).finish();
    else if (const auto* modulator = std::get_if<InputPath::ModulatorParam>(&path.value))
        writer.record("ModulatorParam")
            .field("modulator", modulator->modulator)
            .field("param", modulator->param)
            .finish();
}

// The names differ from those of InputPath for the same ids: Core and Instance here, CoreInput and
// InstanceInput there. InstanceContext is written alike in both.
void write_debug(DebugWriter& writer, const StoredValueTarget& target)
{
    if (const auto* core = std::get_if<StoredValueTarget::Core>(&target.value))
        writer.tuple("Core").field(core->input).finish();
    else if (const auto* instance = std::get_if<StoredValueTarget::Instance>(&target.value))
        writer.record("Instance")
            .field("instance", instance->instance)
            .field("input", instance->input)
            .finish();
    else if (const auto* context = std::get_if<StoredValueTarget::InstanceContext>(&target.value))
        writer.record("InstanceContext")
            .field("instance", context->instance)
            .field("context", context->context)
            .finish();
}

} // namespace corvane::document
