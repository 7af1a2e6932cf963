// Dead code removal with a worklist: an instruction found dead releases its operands' uses, and a
// definition whose last use goes is looked at again in the same run.

#include "tarnel/src/mir/opt/dead_code.h"

#include "tarnel/src/mir/opt/operator_sets.h"

#include <algorithm>
#include <optional>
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
// value id in a table, as the function's values are numbered densely; a value outside the table, which only
// malformed input names, in a map.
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
                for (ValueId defined : instructions[i].defined_values())
                {
                    if (defined.index() < in_table_.size())
                        in_table_[defined.index()] = Site{b, i};
                    else
                        beyond_.insert_or_assign(defined, Site{b, i});
                }
        }
    }

    // Nothing for a parameter or function input.
    std::optional<Site> find(ValueId id) const
    {
        if (id.index() < in_table_.size())
        {
            const Site& site = in_table_[id.index()];
            return site.block == none.block ? std::nullopt : std::optional<Site>(site);
        }
        auto found = beyond_.find(id);
        return found == beyond_.end() ? std::nullopt : std::optional<Site>(found->second);
    }

private:
    static constexpr Site none{static_cast<std::size_t>(-1), 0};

    std::vector<Site> in_table_;
    std::unordered_map<ValueId, Site> beyond_;
};

} // namespace

bool is_live(const UseCounts& uses, const Instruction& instruction)
{
    if (instruction.as<Call>() || instruction.as<EmitEvent>() || instruction.as<Store>() ||
        instruction.as<ResetState>())
        return true;
    if (const Apply* apply = instruction.as<Apply>())
        return !is_removable(apply->op.kind()) ||
               std::any_of(apply->results.begin(), apply->results.end(),
                           [&](ValueId result) { return uses.is_used(result); });
    const std::vector<ValueId> defined = instruction.defined_values();
    return uses.is_used(defined.front());
}

std::uint64_t DeadCode::run(MirFunction& function) const
{
    UseCounts uses(function);
    std::vector<std::vector<bool>> dead(function.blocks.size());
    std::vector<Site> worklist;
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        if (!function.blocks[b])
            continue;
        const std::vector<Instruction>& instructions = function.blocks[b]->instructions;
        dead[b].assign(instructions.size(), false);
        for (std::size_t i = 0; i < instructions.size(); ++i)
            if (!is_live(uses, instructions[i]))
            {
                dead[b][i] = true;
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
                if (!dead[freed.block][freed.instruction] &&
                    !is_live(uses, function.blocks[freed.block]->instructions[freed.instruction]))
                {
                    dead[freed.block][freed.instruction] = true;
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
            if (dead[b][i])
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
