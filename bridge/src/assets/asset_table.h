#pragma once
// The embedded front end as a table: each file's absolute path ("/" first) with the Brotli stream of its
// bytes. Made when the program is built (bridge/tools/embed_assets.mjs); read-only, so any thread may read
// it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace bridge::assets
{

struct AssetEntry
{
    std::string_view path;
    std::span<const std::uint8_t> stream;
    // The file's size, so that serving allocates its answer once.
    std::size_t size = 0;
};

using AssetTable = std::span<const AssetEntry>;

} // namespace bridge::assets
