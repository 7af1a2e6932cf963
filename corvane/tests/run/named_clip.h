#pragma once
// Clip ids that tests give by name, shared by the live build tests and the runtime's build-taking tests.
// Test thread.

#include "corvane/src/document/uuid_id.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace corvane::run::testing
{

// A clip id that spells `name`, so that a test names its clips.
inline corvane::document::ClipId named_clip(std::string_view name)
{
    // The first eight bytes spell the name; the last eight, which name the clip's function, hash it
    // (FNV-1a), so that names of one length differ there too.
    std::array<std::uint8_t, 16> bytes{};
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), bytes.begin());
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : name)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
    for (std::size_t i = 0; i < 8; ++i)
        bytes[15 - i] = static_cast<std::uint8_t>(hash >> (8 * i));
    return corvane::document::ClipId{base::Uuid(bytes)};
}

} // namespace corvane::run::testing
