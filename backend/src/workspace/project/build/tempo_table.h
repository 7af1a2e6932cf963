#pragma once
// The tempi of one mapping, numbered from 0 in the order they are first met; an equal tempo (same bounds,
// same key) keeps its number. Built and read by one mapping on the state thread.

#include "corvane/src/build/timing/values.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace backend::workspace::project::build
{

// Agrees with Tempo's equality: 0.0 and -0.0 hash alike, as they compare equal.
struct TempoHash
{
    std::size_t operator()(const corvane::build::timing::Tempo& tempo) const noexcept;
};

class TempoTable
{
public:
    // In number order.
    std::span<const corvane::build::timing::Tempo> tempi() const noexcept { return tempi_; }

private:
    friend std::uint32_t intern_tempo(TempoTable& table, const corvane::build::timing::Tempo& tempo);

    std::vector<corvane::build::timing::Tempo> tempi_;
    std::unordered_map<corvane::build::timing::Tempo, std::uint32_t, TempoHash> numbers_;
};

// The number of an equal tempo already in the table, else the tempo appended under the next number.
std::uint32_t intern_tempo(TempoTable& table, const corvane::build::timing::Tempo& tempo);

// The number a tempo appended after `count` others takes; the count of tempi must stay within a u32.
std::uint32_t next_tempo_number(std::size_t count);

} // namespace backend::workspace::project::build
