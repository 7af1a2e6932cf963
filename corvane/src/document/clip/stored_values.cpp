// Field-for-field copies of a clip's small values into their stored records.

#include "corvane/src/document/clip/stored_values.h"

#include <variant>

namespace corvane::document::clip
{

namespace records = storage::records;

// Alternatives are chosen by position, not by type, so no implicit conversion between bool,
// integer and float can pick the wrong one. The indexes must follow the order of the record's
// alternatives.
records::InputValueV8 stored_value(const ScalarValue& value)
{
    if (const bool* flag = value.as_bool())
        return records::InputValueV8(std::in_place_index<0>, *flag);
    if (const std::int32_t* integer = value.as_integer())
        return records::InputValueV8(std::in_place_index<1>, *integer);
    // Reached once bool and integer are ruled out, so the value is taken as decimal and
    // dereferenced without a test. A further scalar kind needs its own branch before this line.
    return records::InputValueV8(std::in_place_index<2>, *value.as_decimal());
}

records::ContextKindV11 stored_context_kind(context::ContextKind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a context kind is added.
    switch (kind)
    {
    case context::ContextKind::tempo:
        return records::ContextKindV11::tempo;
    }
    // Reached only by a value that matches no case above; it gives the function a result on every
    // path.
    return records::ContextKindV11::tempo;
}

records::InputPathV11 stored_path(const InputPath& path)
{
    // One overload for each kind of path and no catch-all, so a new alternative that none of them
    // accepts fails to compile until it is given a stored form.
    struct Convert
    {
        records::InputPathV11 operator()(const InputPath::CoreInput& p) const { return p.input; }
        records::InputPathV11 operator()(const InputPath::InstanceInput& p) const
        {
            return records::InstanceInputPathV11{p.instance, p.input};
        }
        records::InputPathV11 operator()(const InputPath::InstanceContext& p) const
        {
            return records::InstanceContextPathV11{p.instance, stored_context_kind(p.context)};
        }
        records::InputPathV11 operator()(const InputPath::DeviceParam& p) const
        {
            // The live path nests these three in its own `path` member; the record holds them side
            // by side, in the order channel, step, param.
            return records::DeviceParamPathV5{p.path.channel, p.path.step, p.path.param};
        }
        records::InputPathV11 operator()(const InputPath::ModulatorParam& p) const
        {
            return records::ModulatorParamPathV11{p.modulator, p.param};
        }
    };
    return std::visit(Convert{}, path.value);
}

records::ModulationSourceKindV11 stored_source(const Source& source)
{
    if (const ClipInputId* input = source.as_input())
        return records::ModulationSourceKindV11(std::in_place_index<0>, *input);
    if (const ModulatorId* modulator = source.as_modulator())
        return records::ModulationSourceKindV11(std::in_place_index<1>, *modulator);
    // Neither an input nor a modulator, so the source must be a context for this dereference to
    // hold.
    return records::ModulationSourceKindV11(std::in_place_index<2>,
                                            stored_context_kind(*source.as_context()));
}

// The depth is copied as it stands, sign included and with no check against the target's bound. A
// bool mapping has no data, so its alternative alone carries the meaning.
records::ModulationMappingV1 stored_mapping(const modulation::ModulationMapping& mapping)
{
    if (const auto* number = std::get_if<modulation::ModulationMapping::Number>(&mapping.value))
        return records::NumberMappingV1{number->depth};
    return records::BoolMappingV1{};
}

records::ChannelSourceV1 stored_channel_source(const mixer::ChannelSource& source)
{
    if (const auto* core = std::get_if<mixer::ChannelSource::CoreOutput>(&source.value))
        return records::ChannelSourceV1(std::in_place_index<0>, core->output);
    // `std::get` throws if the source is not an instance output, so a third kind of channel source
    // needs a branch before this line.
    const auto& instance = std::get<mixer::ChannelSource::InstanceOutput>(source.value);
    return records::ChannelSourceV1(std::in_place_index<1>,
                                    records::InstanceOutputV1{instance.instance, instance.output});
}

records::ChannelTypeV8 stored_channel_type(data_type::ChannelType type)
{
    // Having a layout is what separates the two cases: mono is matched by name and any other
    // layout is stored as stereo, while a type without a layout is stored as notes.
    if (const auto layout = type.layout())
        return records::ChannelTypeV8(std::in_place_index<0>, *layout == data_type::ChannelLayout::mono
                                                                  ? records::ChannelLayoutV8::mono
                                                                  : records::ChannelLayoutV8::stereo);
    return records::ChannelTypeV8(std::in_place_index<1>, records::NotesChannelV8{});
}

} // namespace corvane::document::clip
