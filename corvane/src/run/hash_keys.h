#pragma once
// Random keys for the run side's keyed hash maps, so that identifiers from a project file cannot be chosen
// to collide. Control side only: reads the operating system's random source.

#include <array>
#include <cstdint>

namespace corvane::run
{

// Two random 64-bit keys; stops the program when the random source fails.
std::array<std::uint64_t, 2> random_hash_keys();

} // namespace corvane::run
