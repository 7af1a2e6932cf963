// A clip's instances and wiring in their stored form: each hash map collected, sorted by key and built into
// an ordered map, the modulations collected through their walk.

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
    stored.input_values = ordered_map_by_key<records::InputValueV8>(input_values, [](const ScalarValue& value)
                                                                    { return stored_value(value); });
    // The hint saves the search while the kinds come in order; one out of order still lands in its place.
    for (const auto& [kind, value] : context_values)
        stored.context_values.emplace_hint(stored.context_values.end(), stored_context_kind(kind),
                                           stored_value(value));
    return stored;
}

records::ConnectionsV13 Clip::connections_to_stored(const Connections& connections)
{
    std::vector<StoredModulationEntry> modulations;
    modulations.reserve(connections.modulations.size());
    StoredModulations walk(connections.modulations);
    while (std::optional<StoredModulationEntry> entry = stored_modulations_next(walk))
        modulations.push_back(std::move(*entry));

    records::ConnectionsV13 stored;
    stored.modulations = ordered_map_of(std::move(modulations));
    stored.outputs = ordered_map_of<records::ChannelSourceV1, ChannelId>(
        connections.outputs,
        [](const auto& entry) { return std::pair(stored_channel_source(entry.first), entry.second); });
    return stored;
}

} // namespace corvane::document::clip
