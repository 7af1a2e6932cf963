#pragma once
// Combining the hashes of a value's parts, for the hash-map keys of the document.

#include <cstddef>

namespace corvane::document
{

constexpr std::size_t hash_combine(std::size_t seed, std::size_t value) noexcept
{
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

} // namespace corvane::document
