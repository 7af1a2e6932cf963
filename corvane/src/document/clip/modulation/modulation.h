#pragma once
// What drives one settable target of a clip: an optional base source it follows instead of its stored value,
// and the sources that modulate it, each with its mapping. Part of the document: control thread.

#include "corvane/src/document/clip/modulation/mapping.h"
#include "corvane/src/document/source.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace corvane::document::clip::modulation
{

struct ModulationSource
{
    Source source;
    ModulationMapping mapping;

    friend bool operator==(const ModulationSource&, const ModulationSource&) = default;
};

// Held only while it has a base or a source; one `Source` stands at most once in `sources`.
struct Modulation
{
    std::optional<Source> base;
    std::vector<ModulationSource> sources;

    friend bool operator==(const Modulation&, const Modulation&) = default;
};

// Connecting a source that the target's sources hold already: the connection standing there and its
// position, both unchanged.
struct AlreadyConnected
{
    ModulationSource existing;
    std::size_t index;

    friend bool operator==(const AlreadyConnected&, const AlreadyConnected&) = default;
};

} // namespace corvane::document::clip::modulation
