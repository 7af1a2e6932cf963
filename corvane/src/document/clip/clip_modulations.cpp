// The clip's modulation map: bases and modulation sources of its targets, and the rule that an entry lives
// only while it has one or the other.

#include "corvane/src/document/clip/clip.h"

#include "base/src/stop.h"

#include <algorithm>
#include <iterator>

namespace corvane::document::clip
{

namespace
{

using modulation::Modulation;
using modulation::ModulationSource;

// Compares the source alone and not its mapping, so a source counts as held whatever depth it was
// connected with.
auto find_source(std::vector<ModulationSource>& sources, const Source& source)
{
    return std::find_if(sources.begin(), sources.end(),
                        [&](const ModulationSource& held) { return held.source == source; });
}

// Drops the entry once it has neither a base nor a source.
void drop_if_empty(base::FlatMap<InputPath, Modulation>& map,
                   base::FlatMap<InputPath, Modulation>::iterator entry)
{
    if (!entry->second.base && entry->second.sources.empty())
        map.erase(entry);
}

} // namespace

// Takes the base out and leaves the sources. None is returned both for a target without an entry
// and for an entry that had no base.
std::optional<Source> Clip::take_modulation_base(const InputPath& target)
{
    auto& map = connections.modulations;
    auto entry = map.find(target);
    if (entry == map.end())
        return std::nullopt;
    // The base is moved out before the entry may be dropped, because erasing it ends the life of
    // what the iterator points to.
    std::optional<Source> base = std::exchange(entry->second.base, std::nullopt);
    drop_if_empty(map, entry);
    return base;
}

// A source can be connected to a target once. A second attempt changes nothing and returns the
// held source with its index, and this is tested before the index given is looked at.
std::optional<modulation::AlreadyConnected>
Clip::connect_modulation_source(const InputPath& target, std::size_t index, ModulationSource source)
{
    auto& map = connections.modulations;
    auto entry = map.find(target);
    if (entry != map.end())
    {
        std::vector<ModulationSource>& sources = entry->second.sources;
        auto held = find_source(sources, source.source);
        if (held != sources.end())
            return modulation::AlreadyConnected{
                *held, static_cast<std::size_t>(std::distance(sources.begin(), held))};
    }
    // With two sources held, 0 and 1 insert before an existing one, 2 appends, and 3 stops the
    // program. A target without an entry takes only 0.
    const std::size_t count = entry == map.end() ? 0 : entry->second.sources.size();
    if (index > count)
        base::fatal_stopf("a modulation source is inserted within the sources, not at %zu of %zu", index,
                          count);
    // The entry is made only after the checks, so a refused source leaves no empty entry behind.
    if (entry == map.end())
        entry = map.emplace(target, Modulation{}).first;
    std::vector<ModulationSource>& sources = entry->second.sources;
    sources.insert(sources.begin() + static_cast<std::ptrdiff_t>(index), std::move(source));
    return std::nullopt;
}

// Returns the source with the index it had, which is what connect_modulation_source needs to put
// it back in its place.
std::optional<std::pair<ModulationSource, std::size_t>>
Clip::disconnect_modulation_source(const InputPath& target, const Source& source)
{
    auto& map = connections.modulations;
    auto entry = map.find(target);
    if (entry == map.end())
        return std::nullopt;
    std::vector<ModulationSource>& sources = entry->second.sources;
    auto held = find_source(sources, source);
    if (held == sources.end())
        return std::nullopt;
    // Index and source are both taken before the erase, which invalidates the iterator.
    auto index = static_cast<std::size_t>(std::distance(sources.begin(), held));
    ModulationSource removed = std::move(*held);
    sources.erase(held);
    drop_if_empty(map, entry);
    return std::pair{std::move(removed), index};
}

const ModulationSource* Clip::modulation_source(const InputPath& target, const Source& source) const
{
    // The cast holds only while the other overload does no more than look up; it uses find and not
    // the subscript, which would add an entry.
    return const_cast<Clip*>(this)->modulation_source(target, source);
}

// The pointer leads into the target's vector of sources, so connecting or disconnecting a source
// there can leave it dangling.
ModulationSource* Clip::modulation_source(const InputPath& target, const Source& source)
{
    auto entry = connections.modulations.find(target);
    if (entry == connections.modulations.end())
        return nullptr;
    auto held = find_source(entry->second.sources, source);
    return held == entry->second.sources.end() ? nullptr : &*held;
}

// The span is a view and not a copy, and is empty for a target without an entry.
std::span<const ModulationSource> Clip::modulation_sources(const InputPath& target) const
{
    auto entry = connections.modulations.find(target);
    if (entry == connections.modulations.end())
        return {};
    return entry->second.sources;
}

std::optional<Source> Clip::set_modulation_base(const InputPath& target, Source source)
{
    // The subscript adds a missing entry, which is not left empty because the next line gives it a
    // base. Sources already there stay, and the previous base, if any, is returned.
    Modulation& entry = connections.modulations[target];
    return std::exchange(entry.base, source);
}

} // namespace corvane::document::clip
