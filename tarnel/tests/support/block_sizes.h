#pragma once
// The block sizes every test that splits a run into blocks sweeps. Test thread.

#include <cstddef>
#include <random>
#include <vector>

namespace tarnel_test
{

// The largest block the run machine's test programs are built for.
inline constexpr std::size_t max_block = 4096;

// 1, 64, 512, `largest` and one size drawn at random (fixed seed) between 2 and `largest`.
inline std::vector<std::size_t> block_sizes(std::size_t largest = max_block)
{
    std::mt19937 random(20261214);
    return {1, 64, 512, largest, std::uniform_int_distribution<std::size_t>(2, largest - 1)(random)};
}

} // namespace tarnel_test
