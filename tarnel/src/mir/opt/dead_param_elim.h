#pragma once
// Removes block parameters that no operand reads, with the matching argument on every edge that enters the
// block. The entry block keeps its parameters. Well-formed MIR in, well-formed MIR out.

#include "base/src/stop.h"
#include "tarnel/src/mir/opt/edges.h"
#include "tarnel/src/mir/opt/messages.h"
#include "tarnel/src/mir/opt/pass.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tarnel::mir::opt
{

class DeadParamElim final : public Pass
{
public:
    std::string_view name() const noexcept override { return "dead_param_elim"; }
    // Returns the number of removed parameters.
    std::uint64_t run(MirFunction& function) const override;
};

// Removes the elements at ascending, distinct positions in one pass, moving each kept element once where
// erasing one by one moves it once per removal before it. A position at or beyond the length stops.
template <class T>
void remove_ascending_positions(std::vector<T>& list, const std::vector<std::size_t>& positions)
{
    if (positions.empty())
        return;
    // Once the largest is in range every position is.
    if (positions.back() >= list.size())
        base::fatal_stopf(messages::index_out_of_range, positions.back(), list.size());
    auto removed = positions.begin();
    std::size_t write = *removed;
    for (std::size_t read = write; read < list.size(); ++read)
    {
        if (removed != positions.end() && *removed == read)
        {
            ++removed;
            continue;
        }
        list[write++] = std::move(list[read]);
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(write), list.end());
}

// Removes the elements at the given positions (any order); earlier removals never shift later ones. A
// position at or beyond the length stops.
template <class T> void remove_positions(std::vector<T>& list, std::vector<std::size_t> positions)
{
    std::sort(positions.begin(), positions.end());
    if (positions.size() < 2 || std::adjacent_find(positions.begin(), positions.end()) != positions.end())
    {
        // Descending, so that each removal leaves the positions still to come where they were.
        for (auto position = positions.rbegin(); position != positions.rend(); ++position)
        {
            if (*position >= list.size())
                base::fatal_stopf(messages::index_out_of_range, *position, list.size());
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
        }
        return;
    }
    remove_ascending_positions(list, positions);
}

} // namespace tarnel::mir::opt
