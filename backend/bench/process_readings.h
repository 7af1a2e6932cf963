#pragma once
// The process snapshot the benchmarks of its conflation and of its update text share: 1,000 readings (stereo
// levels, stereo peaks, positions and 50 note readings), each at an address of its own. Benchmark thread.

#include "backend/src/process_conflation/process_conflation.h"
#include "base/src/uuid.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace backend_bench
{

constexpr std::size_t level_readings = 300;
constexpr std::size_t peak_readings = 300;
constexpr std::size_t position_readings = 350;
constexpr std::size_t note_readings = 50;
constexpr std::size_t reading_count = level_readings + peak_readings + position_readings + note_readings;

inline const backend::process_conflation::WallInstant reading_now{std::chrono::seconds(1000)};

template <class Id> Id numbered(std::uint64_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    return Id{base::Uuid(bytes)};
}

// The i-th address: two instances deep, the inner one in one of four loop slots.
inline backend::process_conflation::ReadingAddress address_of(std::size_t i,
                                                              backend::process_conflation::ReadingKind kind)
{
    namespace cd = corvane::document;
    const auto n = static_cast<std::uint32_t>(i);
    return backend::process_conflation::ReadingAddress{
        n % 16,
        numbered<cd::ClipId>(n % 64),
        {{{numbered<cd::InstanceId>(n), std::nullopt}, {numbered<cd::InstanceId>(n + 1), n % 4}}},
        kind,
        numbered<cd::ChannelId>(n),
        {},
        {},
        0};
}

} // namespace backend_bench
