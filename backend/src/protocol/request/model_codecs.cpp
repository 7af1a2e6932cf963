// Conversions between the model's value types and their wire twins.

#include "backend/src/protocol/request/model_codecs.h"

#include <utility>

namespace backend::protocol::request::wire
{

namespace
{
using ModelSetting = corvane::document::clip::inputs::InputSetting;
} // namespace

// Translates model values to wire twins, variants whose alternatives the codecs can tag, and back
// again. Each to_model and to_wire pair must agree on which wire position stands for which model
// case, since several alternatives are picked by index alone. Composite values reuse the simpler
// pairs: an input setting converts its scalars through the ScalarValue overloads. The functions
// are noexcept and check no ranges, so a value out of bounds passes through as it is. The last
// case is usually taken without a test, so a new alternative needs a branch in both directions.
corvane::document::data_type::ChannelType to_model(const ChannelType& type) noexcept
{
    using corvane::document::data_type::ChannelLayout;
    if (const auto* layout = std::get_if<0>(&type))
        return corvane::document::data_type::ChannelType::audio(to_model<ChannelLayout>(*layout));
    return corvane::document::data_type::ChannelType::notes();
}

// Having a layout is what marks a type as audio: with one it becomes alternative 0 and carries the
// layout, without one it becomes alternative 1, notes.
ChannelType to_wire(corvane::document::data_type::ChannelType type) noexcept
{
    if (auto layout = type.layout())
        return ChannelType(std::in_place_index<0>, to_wire<ChannelLayout>(*layout));
    return ChannelType(std::in_place_index<1>);
}

// Positions 0, 1 and 2 are boolean, integer and decimal. The decimal is fetched untested, so a
// fourth position would end the program here.
corvane::document::ScalarValue to_model(const ScalarValue& value) noexcept
{
    using corvane::document::ScalarValue;
    if (const bool* b = std::get_if<0>(&value))
        return ScalarValue::boolean(*b);
    if (const std::int32_t* i = std::get_if<1>(&value))
        return ScalarValue::integer(*i);
    return ScalarValue::decimal(std::get<2>(value));
}

// Keeps the kind as well as the number: an integer 3 gives null from as_bool, then becomes
// alternative 1 and not a decimal 3.0. The last dereference relies on a scalar that is neither
// boolean nor integer being a decimal.
ScalarValue to_wire(const corvane::document::ScalarValue& value) noexcept
{
    if (const bool* b = value.as_bool())
        return ScalarValue(std::in_place_index<0>, *b);
    if (const std::int32_t* i = value.as_integer())
        return ScalarValue(std::in_place_index<1>, *i);
    return ScalarValue(std::in_place_index<2>, *value.as_decimal());
}

// The bipolar payload is passed on directly, while default, min and max each carry a scalar that
// is converted first. Wire alternative 2 holding integer 5 becomes Min with
// ScalarValue::integer(5). Index 3 is handled after the switch.
ModelSetting to_model(const InputSetting& setting) noexcept
{
    switch (setting.index())
    {
    case 0:
        return ModelSetting{ModelSetting::Bipolar{std::get<0>(setting)}};
    case 1:
        return ModelSetting{ModelSetting::Default{to_model(std::get<1>(setting))}};
    case 2:
        return ModelSetting{ModelSetting::Min{to_model(std::get<2>(setting))}};
    default:
        break;
    }
    return ModelSetting{ModelSetting::Max{to_model(std::get<3>(setting))}};
}

// Default, min and max all carry a scalar, so the explicit index is what tells them apart; a wrong
// index would still hold a valid scalar but change the setting's meaning.
InputSetting to_wire(const ModelSetting& setting) noexcept
{
    if (const auto* bipolar = std::get_if<ModelSetting::Bipolar>(&setting.value))
        return InputSetting(std::in_place_index<0>, bipolar->value);
    if (const auto* value = std::get_if<ModelSetting::Default>(&setting.value))
        return InputSetting(std::in_place_index<1>, to_wire(value->value));
    if (const auto* min = std::get_if<ModelSetting::Min>(&setting.value))
        return InputSetting(std::in_place_index<2>, to_wire(min->value));
    return InputSetting(std::in_place_index<3>, to_wire(std::get<ModelSetting::Max>(setting.value).value));
}

corvane::document::Source to_model(const Source& source) noexcept
{
    using corvane::document::clip::context::ContextKind;
    if (const auto* input = std::get_if<source::Input>(&source))
        return corvane::document::Source::input(input->input);
    if (const auto* modulator = std::get_if<source::Modulator>(&source))
        return corvane::document::Source::modulator(modulator->modulator);
    return corvane::document::Source::context(
        to_model<ContextKind>(std::get<source::Context>(source).context));
}

// The accessors are tried in turn, each giving null for another kind of source. The context is
// dereferenced untested, which holds only while input, modulator and context are the whole set.
Source to_wire(const corvane::document::Source& source) noexcept
{
    if (const auto* input = source.as_input())
        return Source(source::Input{*input});
    if (const auto* modulator = source.as_modulator())
        return Source(source::Modulator{*modulator});
    return Source(source::Context{to_wire<ContextKind>(*source.as_context())});
}

// Only a number mapping has data to carry, its depth; the other alternative becomes a fresh Bool.
corvane::document::clip::modulation::ModulationMapping to_model(const ModulationMapping& mapping) noexcept
{
    using Model = corvane::document::clip::modulation::ModulationMapping;
    if (const auto* number = std::get_if<mapping::Number>(&mapping))
        return Model{Model::Number{number->depth}};
    return Model{Model::Bool{}};
}

ModulationMapping to_wire(const corvane::document::clip::modulation::ModulationMapping& mapping) noexcept
{
    using Model = corvane::document::clip::modulation::ModulationMapping;
    if (const auto* number = std::get_if<Model::Number>(&mapping.value))
        return ModulationMapping(std::in_place_index<0>, mapping::Number{number->depth});
    return ModulationMapping(std::in_place_index<1>);
}

corvane::document::tree::ClipTreeEntry to_model(const ClipTreeEntry& entry) noexcept
{
    using corvane::document::tree::ClipTreeEntry;
    if (const auto* clip = std::get_if<tree_entry::Clip>(&entry))
        return ClipTreeEntry::clip(clip->id);
    return ClipTreeEntry::folder(std::get<tree_entry::Folder>(entry).id);
}

// The id goes into the alternative matching its kind, so the tag keeps clips and folders apart. An
// entry that is no clip must be a folder, or the dereference would be of null.
ClipTreeEntry to_wire(const corvane::document::tree::ClipTreeEntry& entry) noexcept
{
    if (const auto* clip = entry.as_clip())
        return ClipTreeEntry(tree_entry::Clip{*clip});
    return ClipTreeEntry(tree_entry::Folder{*entry.as_folder()});
}

// Only audio brings data, its asset id. The other kinds are built from their position alone, with
// index 6, the timeline, handled after the switch.
corvane::document::clip::NewClipArgs to_model(const NewClipArgs& args) noexcept
{
    using Model = corvane::document::clip::NewClipArgs;
    switch (args.index())
    {
    case 0:
        return Model{Model::Audio{std::get<0>(args).asset_id}};
    case 1:
        return Model{Model::Sequence{}};
    case 2:
        return Model{Model::Choice{}};
    case 3:
        return Model{Model::Loop{}};
    case 4:
        return Model{Model::Stack{}};
    case 5:
        return Model{Model::Notes{}};
    default:
        break;
    }
    return Model{Model::Timeline{}};
}

// The case labels are the model's positions and the in_place indexes the wire's; the two orders
// match, so inserting a kind in either means renumbering both switches. Audio, index 0, is left
// for the end because it copies an asset id. Members of the other kinds are not written, so a
// choice's mode set in the model returns as the constructed one after a round trip.
NewClipArgs to_wire(const corvane::document::clip::NewClipArgs& args) noexcept
{
    using Model = corvane::document::clip::NewClipArgs;
    switch (args.value.index())
    {
    case 1:
        return NewClipArgs(std::in_place_index<1>);
    case 2:
        return NewClipArgs(std::in_place_index<2>);
    case 3:
        return NewClipArgs(std::in_place_index<3>);
    case 4:
        return NewClipArgs(std::in_place_index<4>);
    case 5:
        return NewClipArgs(std::in_place_index<5>);
    case 6:
        return NewClipArgs(std::in_place_index<6>);
    default:
        break;
    }
    return NewClipArgs(new_clip::Audio{std::get<Model::Audio>(args.value).asset_id});
}

// The prefetch length is copied without a range check; anything but a stream becomes in-memory
// loading.
corvane::document::clip::core::audio::LoadMode to_model(const LoadMode& mode) noexcept
{
    using Model = corvane::document::clip::core::audio::LoadMode;
    if (const auto* stream = std::get_if<load_mode::Stream>(&mode))
        return Model{Model::Stream{stream->prefetch_ms}};
    return Model{Model::InMemory{}};
}

LoadMode to_wire(const corvane::document::clip::core::audio::LoadMode& mode) noexcept
{
    using Model = corvane::document::clip::core::audio::LoadMode;
    if (const auto* stream = std::get_if<Model::Stream>(&mode.value))
        return LoadMode(load_mode::Stream{stream->prefetch_ms});
    // Position 0 is in-memory loading, the case to_model reaches when no Stream is held.
    return LoadMode(std::in_place_index<0>);
}

} // namespace backend::protocol::request::wire
