#pragma once
// How the build names values after the document's data, and the state keys it derives from identifiers.
// Pure functions; any thread.

#include "base/src/uuid.h"
#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::build
{

// ASCII letters lower-cased, digits and non-ASCII bytes kept, every run of other bytes one "_", none at
// either end: "Drum Loop" gives "drum_loop". May come out empty.
std::string snake_case(std::string_view text);

// The name in snake case; none when there is no name or it comes out empty.
std::optional<std::string> snake_name(const std::optional<std::string>& name);

// The name in snake case, or for a name that is absent or comes out empty, `prefix` and the identifier's
// hyphenated text in snake case: ("input_", id) gives "input_3f2a9c1b_…".
std::string name_or_prefixed_id(const std::optional<std::string>& name, std::string_view prefix,
                                const base::Uuid& id);

// The key a clip, step or loop slot keeps its operator state under: bytes 8 to 15 of the identifier read
// big-endian, where a 0 (which means "no state") becomes 0x2545F4914F6CDD1D.
tarnel::hir::StateKey state_key_of(const base::Uuid& id) noexcept;
template <class Tag> tarnel::hir::StateKey state_key_of(const document::UuidId<Tag>& id) noexcept
{
    return state_key_of(id.uuid);
}

} // namespace corvane::build
