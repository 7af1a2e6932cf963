#pragma once
// The walk that copies a clip's modulation map into stored entries one at a time, in the map's own order,
// which is the stored paths' order too; the caller's ordered map puts each entry in its place whatever the
// order. It borrows the map, which must outlive it and stay unchanged while it runs; control thread.

#include "base/src/flat_map.h"
#include "corvane/src/document/clip/modulation/modulation.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/storage/records/modulation.h"
#include "corvane/src/document/storage/records/paths.h"

#include <optional>
#include <utility>

namespace corvane::document::clip
{

using ModulationMap = base::FlatMap<InputPath, modulation::Modulation>;
using StoredModulationEntry = std::pair<storage::records::InputPathV11, storage::records::ModulationV13>;

struct StoredModulations
{
    explicit StoredModulations(const ModulationMap& modulations) noexcept
        : current(modulations.begin()), end(modulations.end())
    {
    }

    ModulationMap::const_iterator current;
    ModulationMap::const_iterator end;
};

// The next target with its base and its sources in their order, each source with its mapping; none once
// every entry was copied.
std::optional<StoredModulationEntry> stored_modulations_next(StoredModulations& walk);

} // namespace corvane::document::clip
