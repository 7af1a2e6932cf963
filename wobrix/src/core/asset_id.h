#pragma once
// The identifier of an imported audio file: a typed version-4 UUID. Plain value, any thread; making a new one
// reads the operating system's random source, so never on the audio thread.

#include "base/src/uuid.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace wobrix::core
{

struct AssetId
{
    base::Uuid uuid;

    static AssetId new_v4() { return AssetId{base::Uuid::new_v4()}; }

    // 36 lower-case characters, hyphenated 8-4-4-4-12.
    std::string to_string() const { return uuid.to_string(); }

    friend constexpr auto operator<=>(const AssetId&, const AssetId&) = default;
};

} // namespace wobrix::core

template <> struct std::hash<wobrix::core::AssetId>
{
    std::size_t operator()(const wobrix::core::AssetId& id) const noexcept
    {
        return std::hash<base::Uuid>{}(id.uuid);
    }
};
