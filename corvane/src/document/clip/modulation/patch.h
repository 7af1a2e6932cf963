#pragma once
// A clip's modulators in their user-visible order, with the edits that keep order and map in step. Part of
// the document: control thread.

#include "base/src/flat_map.h"
#include "corvane/src/document/clip/modulation/modulator.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::document::clip::modulation
{

// Invariant: the ids of `order` and the keys of `modulators` are the same set, and no id is listed twice.
struct Patch
{
    std::vector<ModulatorId> order;
    base::FlatMap<ModulatorId, Modulator> modulators;

    const Modulator* modulator(const ModulatorId& id) const noexcept;
    Modulator* modulator(const ModulatorId& id) noexcept;

    // Holds the modulator under `id`, releasing any held there before, and lists the id at `index`, moving
    // later ids back. Callers pass an id not yet in the patch and an index at most the number of listed ids
    // (a larger one stops the program).
    void insert_modulator_at(const ModulatorId& id, Modulator modulator, std::size_t index);
    // Replaces the name and answers the previous one; none, dropping `name`, when there is no such modulator.
    std::optional<std::string> rename_modulator(const ModulatorId& id, std::optional<std::string> name);
    // The modulator and the position its id held; none, with the patch unchanged, when there is none.
    std::optional<std::pair<Modulator, std::size_t>> remove_modulator(const ModulatorId& id);

    friend bool operator==(const Patch&, const Patch&) = default;
};

} // namespace corvane::document::clip::modulation
