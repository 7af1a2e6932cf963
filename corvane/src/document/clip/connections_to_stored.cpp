// A clip's instances and wiring in their stored form: each live map built into an ordered map by the stored
// key, the modulations collected through their walk.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/stored_modulations.h"
#include "corvane/src/document/clip/stored_order.h"
#include "corvane/src/document/clip/stored_values.h"
#include "corvane/src/document/storage/records/connections.h"
#include "corvane/src/document/storage/records/inputs.h"

namespace corvane::document::clip
{

namespace records = storage::records;

records::InstanceV11 ClipInstance::to_stored() const
{
    records::InstanceV11 stored;
    stored.clip = clip;
    stored.input_values = ordered_map_by_key<records::InputValueV8, base::FlatMap>(
        input_values, [](const ScalarValue& value) { return stored_value(value); });
    // A kind in order is appended without a search; one out of order still lands in its place.
    stored.context_values.reserve(context_values.size());
    for (const auto& [kind, value] : context_values)
        stored.context_values.try_emplace(stored_context_kind(kind), stored_value(value));
    return stored;
}

records::ConnectionsV13 Clip::connections_to_stored(const Connections& connections)
{
    // Both live maps walk in their stored keys' order, so each entry is appended to its stored map, without
    // a list to sort first and without a search; an entry out of order would still land in its place.
    records::ConnectionsV13 stored;
    stored.modulations.reserve(connections.modulations.size());
    StoredModulations walk(connections.modulations);
    while (std::optional<StoredModulationEntry> entry = stored_modulations_next(walk))
        stored.modulations.try_emplace(std::move(entry->first), std::move(entry->second));
    stored.outputs.reserve(connections.outputs.size());
    for (const auto& [source, channel] : connections.outputs)
        stored.outputs.try_emplace(stored_channel_source(source), channel);
    return stored;
}

} // namespace corvane::document::clip
