// One step of the copy of a clip's modulation map.

#include "corvane/src/document/clip/stored_modulations.h"

#include "corvane/src/document/clip/stored_values.h"

namespace corvane::document::clip
{

// The cursor in `walk` is the only state between calls, so a caller repeats the call until it
// answers none; calling again after that answers none again.
std::optional<StoredModulationEntry> stored_modulations_next(StoredModulations& walk)
{
    if (walk.current == walk.end)
        return std::nullopt;
    // The names refer to the map's entry, not to the cursor, so the cursor can step on before the
    // entry is copied.
    const auto& [target, modulation] = *walk.current;
    ++walk.current;

    storage::records::ModulationV13 stored;
    if (modulation.base)
        stored.base = stored_source(*modulation.base);
    stored.sources.reserve(modulation.sources.size());
    for (const modulation::ModulationSource& source : modulation.sources)
        stored.sources.push_back({stored_source(source.source), stored_mapping(source.mapping)});
    return StoredModulationEntry{stored_path(target), std::move(stored)};
}

} // namespace corvane::document::clip
