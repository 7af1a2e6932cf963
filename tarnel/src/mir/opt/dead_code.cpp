// Dead code removal with a worklist: an instruction found dead releases its operands' uses, and a
// definition whose last use goes is looked at again in the same run.

#include "tarnel/src/mir/opt/dead_code.h"

#include "tarnel/src/mir/each_defined.h"
#include "tarnel/src/mir/opt/operator_sets.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tarnel::mir::opt
{
namespace
{

struct Site
{
    std::size_t block;
    std::size_t instruction;
};

// Where each instruction-defined value is defined, so that a freed definition is found in constant time: by
// value id in a table of 32-bit places, as the function's values are numbered densely; a value outside the
// table or a place too large for it, which only malformed or absurdly large input has, in a map.
class DefinitionSites
{
public:
    explicit DefinitionSites(const MirFunction& function) : in_table_(function.values.size(), none)
    {
        for (std::size_t b = 0; b < function.blocks.size(); ++b)
        {
            if (!function.blocks[b])
                continue;
            const std::vector<Instruction>& instructions = function.blocks[b]->instructions;
            for (std::size_t i = 0; i < instructions.size(); ++i)
                each_defined(instructions[i],
                             [&](ValueId defined)
                             {
                                 if (defined.index() < in_table_.size() && b < none.block &&
                                     i <= std::numeric_limits<std::uint32_t>::max())
                                 {
                                     in_table_[defined.index()] =
                                         Place{static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(i)};
                                     beyond_.erase(defined);
                                 }
                                 else
                                 {
                                     if (defined.index() < in_table_.size())
                                         in_table_[defined.index()] = none;
                                     beyond_.insert_or_assign(defined, Site{b, i});
                                 }
                             });
        }
    }

    // Nothing for a parameter or function input.
    std::optional<Site> find(ValueId id) const
    {
        if (id.index() < in_table_.size())
        {
            const Place& place = in_table_[id.index()];
            if (place.block != none.block)
                return Site{place.block, place.instruction};
        }
        if (beyond_.empty())
            return std::nullopt;
        auto found = beyond_.find(id);
        return found == beyond_.end() ? std::nullopt : std::optional<Site>(found->second);
    }

private:
    struct Place
    {
        std::uint32_t block;
        std::uint32_t instruction;
    };
    static constexpr Place none{std::numeric_limits<std::uint32_t>::max(), 0};

    std::vector<Place> in_table_;
    std::unordered_map<ValueId, Site> beyond_;
};

} // namespace

bool is_live(const UseCounts& uses, const Instruction& instruction)
{
    return instruction.visit(
        [&](const auto& i)
        {
            using K = std::remove_cvref_t<decltype(i)>;
            if constexpr (std::is_same_v<K, Call> || std::is_same_v<K, EmitEvent> ||
                          std::is_same_v<K, Store> || std::is_same_v<K, ResetState>)
                return true;
            else if constexpr (std::is_same_v<K, Apply>)
                return !is_removable(i.op.kind()) ||
                       std::any_of(i.results.begin(), i.results.end(),
                                   [&](ValueId result) { return uses.is_used(result); });
            else
                return uses.is_used(i.dest);
        });
}

std::uint64_t DeadCode::run(MirFunction& function) const
{
    UseCounts uses(function);
    // One flag per instruction of the whole function, each block's from its own start: one allocation per
    // run rather than one per block.
    std::vector<std::size_t> first(function.blocks.size(), 0);
    std::size_t total = 0;
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        first[b] = total;
        if (function.blocks[b])
            total += function.blocks[b]->instructions.size();
    }
    std::vector<std::uint8_t> dead_flags(total, 0);
    const auto dead = [&](const Site& site) -> std::uint8_t&
    { return dead_flags[first[site.block] + site.instruction]; };
    std::vector<Site> worklist;
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        if (!function.blocks[b])
            continue;
        const std::vector<Instruction>& instructions = function.blocks[b]->instructions;
        for (std::size_t i = 0; i < instructions.size(); ++i)
            if (!is_live(uses, instructions[i]))
            {
                dead(Site{b, i}) = 1;
                worklist.push_back(Site{b, i});
            }
    }
    if (worklist.empty())
        return 0;

    // Removing an instruction only ever takes uses away, so the order of this walk decides nothing: it ends
    // with exactly the instructions that repeated one-step removal would take.
    const DefinitionSites sites(function);
    while (!worklist.empty())
    {
        const Site site = worklist.back();
        worklist.pop_back();
        for_each_operand(
            function.blocks[site.block]->instructions[site.instruction],
            [&](const Operand& operand)
            {
                const Value* value = operand.as<Value>();
                if (!value || uses.release(value->id) != 0)
                    return;
                const std::optional<Site> found = sites.find(value->id);
                if (!found)
                    return; // a parameter or function input
                const Site freed = *found;
                if (!dead(freed) &&
                    !is_live(uses, function.blocks[freed.block]->instructions[freed.instruction]))
                {
                    dead(freed) = 1;
                    worklist.push_back(freed);
                }
            });
    }

    std::uint64_t removed = 0;
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        if (!function.blocks[b])
            continue;
        std::vector<Instruction>& instructions = function.blocks[b]->instructions;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < instructions.size(); ++i)
        {
            if (dead(Site{b, i}))
                continue;
            if (kept != i)
                instructions[kept] = std::move(instructions[i]);
            ++kept;
        }
        removed += instructions.size() - kept;
        instructions.erase(instructions.begin() + static_cast<std::ptrdiff_t>(kept), instructions.end());
    }
    return removed;
}

} // namespace tarnel::mir::opt
