// A clip's stored record for a save: its lists in their order and each of its maps built into an ordered map
// by key, so that the same clip always gives the same file whatever order its live maps walk in.

#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/stored_order.h"
#include "corvane/src/document/clip/stored_values.h"
#include "corvane/src/document/storage/records/clip.h"

#include <variant>

namespace corvane::document::clip
{

namespace
{

namespace records = storage::records;

// Builds the record a clip is saved as, with Clip::to_stored as the entry point. It copies the
// plain fields, passes keyed maps through ordered_map_by_key, and leaves the core, the mixer and
// each instance to their own to_stored. Inputs and modulators are held as an order list with a
// lookup by id, so the helpers walk the order and stop the program with this shared text when an
// id has no entry.
constexpr std::string_view no_entry = "no entry found for key";

// std::visit picks the overload for the kind held. A new kind of setting that no overload accepts
// fails to compile here, so it can't be dropped silently from a save.
records::InputKindV8 stored_input_kind(const inputs::InputSettings& settings)
{
    struct Convert
    {
        records::InputKindV8 operator()(const inputs::InputSettings::Bool& s) const
        {
            return records::BoolInputV8{s.default_value};
        }
        records::InputKindV8 operator()(const inputs::InputSettings::Integer& s) const
        {
            // The values are matched to the record's fields by position, so their order has to
            // follow the record's declaration.
            return records::IntegerInputV8{s.bipolar, s.default_value, s.min, s.max};
        }
        records::InputKindV8 operator()(const inputs::InputSettings::Decimal& s) const
        {
            return records::NumberInputV1{s.bipolar, s.default_value, s.min, s.max};
        }
    };
    return std::visit(Convert{}, settings.value);
}

std::vector<records::InputV14> stored_inputs(const inputs::ClipInputs& inputs)
{
    std::vector<records::InputV14> stored;
    stored.reserve(inputs.order.size());
    for (const ClipInputId& id : inputs.order)
    {
        // The lookup goes from order to records only: a record whose id is not in the order would
        // not be saved.
        const auto record = inputs.records.find(id);
        base::check(record != inputs.records.end(), no_entry);
        const inputs::Input& input = record->second;
        stored.push_back({id, input.name, input.description, stored_input_kind(input.settings)});
    }
    return stored;
}

records::ModulatorContentV8 stored_content(const modulation::ModulatorContent& content)
{
    if (const auto* random = std::get_if<modulation::RandomModulator>(&content))
        return records::RandomModulatorV5{random->bipolar, random->seed};
    // Anything that is not random is taken to be an LFO; std::get throws if the content holds
    // another kind. Note that bipolar comes first in the random record and last in this one.
    const auto& lfo = std::get<modulation::LfoModulator>(content);
    return records::LfoModulatorV1{lfo.frequency, lfo.bipolar};
}

std::vector<records::ModulatorV8> stored_modulators(const modulation::Patch& patch)
{
    std::vector<records::ModulatorV8> stored;
    stored.reserve(patch.order.size());
    for (const ModulatorId& id : patch.order)
    {
        const modulation::Modulator* modulator = patch.modulator(id);
        base::check(modulator != nullptr, no_entry);
        stored.push_back({id, modulator->name, stored_content(modulator->content)});
    }
    return stored;
}

} // namespace

records::ClipV14 Clip::to_stored() const
{
    records::ClipV14 stored;
    stored.name = name;
    stored.description = description;
    // Only the palette index of the color is kept in the record.
    stored.color = color.palette_index;
    stored.is_public = is_public;
    stored.core = core.to_stored();
    stored.core_input_values = ordered_map_by_key<records::InputValueV8, base::FlatMap>(
        core_input_values, [](const ScalarValue& value) { return stored_value(value); });
    stored.instances = ordered_map_by_key<records::InstanceV11, base::FlatMap>(
        instances, [](const ClipInstance& instance) { return instance.to_stored(); });
    stored.inputs = stored_inputs(inputs);
    stored.modulators = stored_modulators(modulators);
    stored.mixer = mixer.to_stored();
    stored.connections = connections_to_stored(connections);
    return stored;
}

} // namespace corvane::document::clip
