// Numbering the tempi of one mapping.

#include "backend/src/workspace/project/build/tempo_table.h"

#include "backend/src/workspace/project/build/messages.h"
#include "base/src/stop.h"

#include <bit>
#include <limits>

namespace backend::workspace::project::build
{

std::size_t TempoHash::operator()(const corvane::build::timing::Tempo& tempo) const noexcept
{
    // The two zeros differ in their sign bit, so their raw bits would hash apart; both are mapped
    // to 0 first.
    auto bits = [](double x) { return x == 0.0 ? std::uint64_t{0} : std::bit_cast<std::uint64_t>(x); };
    std::size_t hash = corvane::build::timing::ValueKeyHash{}(tempo.key);
    // The bounds are folded in one after the other, so the result depends on which is the minimum
    // and which the maximum.
    for (std::uint64_t x : {bits(tempo.min_bpm), bits(tempo.max_bpm)})
        hash = (hash ^ x) * 0x100000001B3ull + (hash >> 29);
    return hash;
}

std::uint32_t next_tempo_number(std::size_t count)
{
    // Numbers run from 0, so the count after appending is the new number plus one.
    base::check(count < std::numeric_limits<std::uint32_t>::max(), messages::tempi_fit_u32);
    return static_cast<std::uint32_t>(count);
}

std::uint32_t intern_tempo(TempoTable& table, const corvane::build::timing::Tempo& tempo)
{
    if (auto found = table.numbers_.find(tempo); found != table.numbers_.end())
        return found->second;
    // The number is the size before the append, so tempi_[number] is this tempo. The check runs
    // before either container changes, and both must gain the tempo together.
    const std::uint32_t number = next_tempo_number(table.tempi_.size());
    table.tempi_.push_back(tempo);
    table.numbers_.emplace(tempo, number);
    return number;
}

} // namespace backend::workspace::project::build
