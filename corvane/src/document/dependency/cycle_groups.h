#pragma once
// The cycles of a graph of numbered nodes: the clip graph's and the validation's play graph share the search.
// Any thread; no state.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::document::dependency
{

// Every strongly connected component of at least two nodes, and every single node with an edge to itself,
// each with its members in the order they leave the search's stack; components come in the order the search
// closes them. `successors(node)` gives a node's successors as a span of node numbers below `count`.
// Tarjan's algorithm with an explicit call stack, so that a long chain of clips cannot overflow the thread's
// stack.
template <class Successors>
std::vector<std::vector<std::uint32_t>> cycle_groups(std::size_t count, const Successors& successors)
{
    constexpr std::uint32_t unvisited = UINT32_MAX;
    std::vector<std::uint32_t> order(count, unvisited);
    std::vector<std::uint32_t> low(count, 0);
    std::vector<bool> on_stack(count, false);
    std::vector<std::uint32_t> component_stack;
    struct Frame
    {
        std::uint32_t node;
        std::size_t next;
    };
    std::vector<Frame> frames;
    std::uint32_t counter = 0;
    std::vector<std::vector<std::uint32_t>> groups;

    auto enter = [&](std::uint32_t node)
    {
        order[node] = low[node] = counter++;
        component_stack.push_back(node);
        on_stack[node] = true;
        frames.push_back(Frame{node, 0});
    };

    for (std::uint32_t root = 0; root < count; ++root)
    {
        if (order[root] != unvisited)
            continue;
        enter(root);
        while (!frames.empty())
        {
            const std::uint32_t node = frames.back().node;
            const std::span<const std::uint32_t> out = successors(node);
            if (frames.back().next < out.size())
            {
                const std::uint32_t next = out[frames.back().next++];
                if (order[next] == unvisited)
                    enter(next);
                else if (on_stack[next])
                    low[node] = std::min(low[node], order[next]);
                continue;
            }
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().node] = std::min(low[frames.back().node], low[node]);
            if (low[node] != order[node])
                continue;
            std::vector<std::uint32_t> group;
            std::uint32_t member = 0;
            do
            {
                member = component_stack.back();
                component_stack.pop_back();
                on_stack[member] = false;
                group.push_back(member);
            } while (member != node);
            if (group.size() >= 2 || std::ranges::find(out, node) != out.end())
                groups.push_back(std::move(group));
        }
    }
    return groups;
}

} // namespace corvane::document::dependency
