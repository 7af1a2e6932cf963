// The patch's edits.

#include "corvane/src/document/clip/modulation/patch.h"

#include "base/src/stop.h"

#include <algorithm>
#include <iterator>

namespace corvane::document::clip::modulation
{

// The pointer leads into the map's own storage, so do not keep it across an insertion or a
// removal.
const Modulator* Patch::modulator(const ModulatorId& id) const noexcept
{
    auto found = modulators.find(id);
    return found == modulators.end() ? nullptr : &found->second;
}

Modulator* Patch::modulator(const ModulatorId& id) noexcept
{
    auto found = modulators.find(id);
    return found == modulators.end() ? nullptr : &found->second;
}

void Patch::insert_modulator_at(const ModulatorId& id, Modulator modulator, std::size_t index)
{
    // An index equal to the size is allowed and appends. The test comes before either container
    // changes.
    if (index > order.size())
        base::fatal_stopf("a modulator is inserted within the order, not at %zu of %zu", index, order.size());
    // For an id already held, the map would keep one entry while the list gained a second, so the
    // two stay in step only if the id is new.
    modulators.insert_or_assign(id, std::move(modulator));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), id);
}

std::optional<std::string> Patch::rename_modulator(const ModulatorId& id, std::optional<std::string> name)
{
    Modulator* renamed = modulator(id);
    if (renamed == nullptr)
        return std::nullopt;
    // An unnamed modulator also answers none, so the result alone does not tell it from a missing
    // one.
    std::optional<std::string> previous = std::move(renamed->name);
    renamed->name = std::move(name);
    return previous;
}

std::optional<std::pair<Modulator, std::size_t>> Patch::remove_modulator(const ModulatorId& id)
{
    auto found = modulators.find(id);
    if (found == modulators.end())
        return std::nullopt;
    // Both lookups finish before anything is erased.
    auto listed = std::find(order.begin(), order.end(), id);
    if (listed == order.end())
        base::fatal_stopf("modulator %s not found in order", id.to_string().c_str());
    Modulator removed = std::move(found->second);
    modulators.erase(found);
    // Taken before the erase, which invalidates `listed`. Removing B from A, B, C answers 1, and
    // inserting it again at 1 restores the order.
    auto index = static_cast<std::size_t>(std::distance(order.begin(), listed));
    order.erase(listed);
    return std::pair{std::move(removed), index};
}

} // namespace corvane::document::clip::modulation
