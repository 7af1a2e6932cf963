// A stored clip, its instances and its connections made live after a read, field for field, with the texts
// trimmed in the clip record's order so that their log entries come out in that order. What the core does not
// name or declare is left to the document's tidy, which sees the whole clip first. Control thread.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/src/document/storage/tidy.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

namespace corvane::document::clip
{

namespace
{

namespace records = storage::records;

// Bounds the stored colour index that Clip::from_stored accepts: 0 to 15 are kept, and 16 or more
// becomes 0.
constexpr std::uint8_t palette_size = 16;

// Picks the live kind from the alternative the record holds. std::get would throw for an
// alternative not tested before it, and since the function is noexcept that would end the program,
// so a new stored value type needs its own branch here.
ScalarValue live_value(const records::InputValueV8& stored) noexcept
{
    if (const bool* value = std::get_if<bool>(&stored))
        return ScalarValue::boolean(*value);
    // get_if matches the held alternative exactly and converts nothing, so a stored integer 1
    // stays an integer and becomes neither true nor 1.0.
    if (const std::int32_t* value = std::get_if<std::int32_t>(&stored))
        return ScalarValue::integer(*value);
    return ScalarValue::decimal(std::get<float>(stored));
}

// Tempo is the only context kind of either form.
context::ContextKind live_context(records::ContextKindV11) noexcept
{
    return context::ContextKind::tempo;
}

// The record's alternative decides the kind of the input. Default, minimum, maximum and the
// bipolar flag are carried over as stored; no default is clamped into its range here.
inputs::InputSettings live_settings(const records::InputKindV8& stored) noexcept
{
    if (const auto* input = std::get_if<records::BoolInputV8>(&stored))
        return {inputs::InputSettings::Bool{input->default_value}};
    if (const auto* input = std::get_if<records::IntegerInputV8>(&stored))
        return {inputs::InputSettings::Integer{input->default_value, input->min, input->max, input->bipolar}};
    const auto& input = std::get<records::NumberInputV1>(stored);
    return {inputs::InputSettings::Decimal{input.default_value, input.min, input.max, input.bipolar}};
}

// Only the random modulator is tested for; anything else has to be an LFO record, or std::get
// throws inside a noexcept function and the program ends.
modulation::ModulatorContent live_content(const records::ModulatorContentV8& stored) noexcept
{
    if (const auto* random = std::get_if<records::RandomModulatorV5>(&stored))
        return modulation::RandomModulator{random->seed, random->bipolar};
    const auto& lfo = std::get<records::LfoModulatorV1>(stored);
    return modulation::LfoModulator{lfo.frequency, lfo.bipolar};
}

// Serves both the base of a modulation and each of its sources, so the two read the same record
// form alike. The ids are carried over without a look at whether the clip has such an input or
// modulator.
Source live_source(const records::ModulationSourceKindV11& stored) noexcept
{
    if (const auto* input = std::get_if<ClipInputId>(&stored))
        return Source::input(*input);
    if (const auto* modulator = std::get_if<ModulatorId>(&stored))
        return Source::modulator(*modulator);
    return Source::context(live_context(std::get<records::ContextKindV11>(stored)));
}

// A number mapping keeps its depth. Whatever else is stored becomes a Bool mapping, which has no
// depth to carry, so unlike the conversions above this one has no alternative on which it throws.
modulation::ModulationMapping live_mapping(const records::ModulationMappingV1& stored) noexcept
{
    if (const auto* number = std::get_if<records::NumberMappingV1>(&stored))
        return {modulation::ModulationMapping::Number{number->depth}};
    return {modulation::ModulationMapping::Bool{}};
}

// Turns the stored target of a modulation into the key under which Connections holds it. Two
// stored paths that give equal live paths would share one entry.
InputPath live_path(const records::InputPathV11& stored)
{
    // One overload for each stored form of path. std::visit must be able to call the visitor with
    // every alternative, so a form added to the record without an overload that takes it does not
    // compile.
    struct Convert
    {
        InputPath operator()(const CoreInputId& input) const { return {InputPath::CoreInput{input}}; }
        InputPath operator()(const records::InstanceInputPathV11& path) const
        {
            return {InputPath::InstanceInput{path.instance, path.input}};
        }
        InputPath operator()(const records::InstanceContextPathV11& path) const
        {
            return {InputPath::InstanceContext{path.instance, live_context(path.context)}};
        }
        InputPath operator()(const records::DeviceParamPathV5& path) const
        {
            return {InputPath::DeviceParam{DeviceParamPath{path.channel, path.step, path.param}}};
        }
        InputPath operator()(const records::ModulatorParamPathV11& path) const
        {
            return {InputPath::ModulatorParam{path.modulator, path.param}};
        }
    };
    // The cast hands std::visit the record's underlying variant by reference, so the path is not
    // copied.
    return std::visit(Convert{}, static_cast<const records::InputPathV11::variant&>(stored));
}

// A bare output id means an output of the clip's own core; the other form names an instance and
// one of the outputs of the clip it plays.
mixer::ChannelSource live_channel_source(const records::ChannelSourceV1& stored) noexcept
{
    if (const auto* output = std::get_if<OutputId>(&stored))
        return {mixer::ChannelSource::CoreOutput{*output}};
    const auto& output = std::get<records::InstanceOutputV1>(stored);
    return {mixer::ChannelSource::InstanceOutput{output.instance, output.output}};
}

// Reserving room for no entries still allocates buckets, which most clips' empty maps would only free again.
template <class Map> void reserve_unless_empty(Map& map, std::size_t count)
{
    if (count > 0)
        map.reserve(count);
}

} // namespace

// Builds the instance from its clip id and then fills both maps, converting each value by the type
// it was stored with. The values are not compared with the inputs of the played clip, which is not
// at hand here.
ClipInstance ClipInstance::from_stored(records::InstanceV11 stored)
{
    ClipInstance instance{stored.clip, {}, {}};
    reserve_unless_empty(instance.input_values, stored.input_values.size());
    for (const auto& [input, value] : stored.input_values)
        instance.input_values.emplace(input, live_value(value));
    // live_context answers tempo for whatever kind is stored, so the context map ends with one
    // entry at most, however many were stored.
    reserve_unless_empty(instance.context_values, stored.context_values.size());
    for (const auto& [kind, value] : stored.context_values)
        instance.context_values.emplace(live_context(kind), live_value(value));
    return instance;
}

// Converts the modulations first and then the channel routing. Both maps are reserved up front so
// that filling them need not grow them step by step.
Connections Connections::from_stored(records::ConnectionsV13 stored)
{
    Connections connections;
    reserve_unless_empty(connections.modulations, stored.modulations.size());
    reserve_unless_empty(connections.outputs, stored.outputs.size());
    for (auto& [target, stored_modulation] : stored.modulations)
    {
        modulation::Modulation live;
        // The base is optional: without a stored one, live.base stays empty and the target has
        // only its sources.
        if (stored_modulation.base)
            live.base = live_source(*stored_modulation.base);
        // The sources are appended in stored order, and that order counts, because
        // connect_modulation_source and disconnect_modulation_source address a source by its
        // index.
        live.sources.reserve(stored_modulation.sources.size());
        for (const records::ModulationSourceV11& source : stored_modulation.sources)
            live.sources.push_back({live_source(source.source), live_mapping(source.mapping)});
        // If two stored targets gave the same live path, the later one would replace the earlier,
        // base and sources together.
        connections.modulations.insert_or_assign(live_path(target), std::move(live));
    }
    // Keyed by source as stored, so each source already feeds one channel.
    for (const auto& [source, channel] : stored.outputs)
        connections.outputs.emplace(live_channel_source(source), channel);
    return connections;
}

// Inputs and modulators are gathered in locals because a Clip can only be constructed once its
// name and core are ready, while their texts have to be trimmed before the clip's name.
Clip Clip::from_stored(records::ClipV14 stored)
{
    inputs::ClipInputs live_inputs;
    // The vector needs no guard against zero, since reserving nothing in a vector allocates
    // nothing; only the maps go through reserve_unless_empty.
    live_inputs.order.reserve(stored.inputs.size());
    reserve_unless_empty(live_inputs.records, stored.inputs.size());
    for (records::InputV14& input : stored.inputs)
    {
        // Name and description are trimmed in statements of their own, which fixes the name as the
        // first of the two.
        std::optional<std::string> name = storage::tidy_read_name("input name", std::move(input.name));
        std::string description = storage::tidy_read_text("input description", std::move(input.description));
        live_inputs.records.insert_or_assign(
            input.id, inputs::Input{std::move(name), std::move(description), live_settings(input.kind)});
        // Only the name and description were moved out of the stored input, so its id can still be
        // read here. The order list carries the sequence of the inputs, while the records are
        // found by id.
        live_inputs.order.push_back(input.id);
    }
    modulation::Patch modulators;
    modulators.order.reserve(stored.modulators.size());
    reserve_unless_empty(modulators.modulators, stored.modulators.size());
    for (records::ModulatorV8& modulator : stored.modulators)
    {
        modulators.modulators.insert_or_assign(
            modulator.id,
            modulation::Modulator{storage::tidy_read_name("modulator name", std::move(modulator.name)),
                                  live_content(modulator.content)});
        modulators.order.push_back(modulator.id);
    }
    // The description is trimmed here and not where it is assigned below, so that both clip texts
    // are done before the core and the mixer are converted.
    std::optional<std::string> name = storage::tidy_read_name("clip name", std::move(stored.name));
    std::string description = storage::tidy_read_text("clip description", std::move(stored.description));

    Clip clip(std::move(name), storage::core_from_stored(std::move(stored.core)));
    clip.description = std::move(description);
    // An index of 15 is kept; 16 is not below palette_size and falls back to the first entry, 0.
    clip.color.palette_index = stored.color < palette_size ? stored.color : 0;
    clip.is_public = stored.is_public;
    clip.inputs = std::move(live_inputs);
    clip.modulators = std::move(modulators);
    reserve_unless_empty(clip.instances, stored.instances.size());
    // The loop variable is not const, so each stored instance can be moved into its conversion.
    for (auto& [id, instance] : stored.instances)
        clip.instances.emplace(id, ClipInstance::from_stored(std::move(instance)));
    clip.mixer = mixer::Mixer::tidy_after_read(std::move(stored.mixer));
    clip.connections = Connections::from_stored(std::move(stored.connections));
    // The held core values are taken over even for ids the core does not declare;
    // drop_undeclared_core_values can remove such ids afterwards.
    reserve_unless_empty(clip.core_input_values, stored.core_input_values.size());
    for (const auto& [id, value] : stored.core_input_values)
        clip.core_input_values.emplace(id, live_value(value));
    return clip;
}

} // namespace corvane::document::clip
