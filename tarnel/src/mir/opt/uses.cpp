// Use counts over a function's live blocks. Build thread only.

#include "tarnel/src/mir/opt/uses.h"

namespace tarnel::mir::opt
{

// Tallies how many operands in live blocks name each value, then answers queries from those
// tallies. The constructor sizes a dense table to the value table and sends ids past its end to a
// hash map; is_used and release look in the same two places. The counts are a snapshot, so each
// operand dropped later has to be reported through release.
UseCounts::UseCounts(const MirFunction& function) : counts_(function.values.size(), 0)
{
    auto count = [&](const Operand& operand)
    {
        const Value* value = operand.as<Value>();
        if (!value)
            return;
        if (value->id.index() < counts_.size())
            ++counts_[value->id.index()];
        else
            ++beyond_table_[value->id];
    };
    for (const std::optional<Block>& block : function.blocks)
    {
        if (!block)
            continue;
        for (const Instruction& instruction : block->instructions)
            for_each_operand(instruction, count);
        for_each_operand(block->terminator, count);
    }
}

bool UseCounts::is_used(ValueId id) const
{
    if (id.index() < counts_.size())
        return counts_[id.index()] != 0;
    auto found = beyond_table_.find(id);
    return found != beyond_table_.end() && found->second != 0;
}

std::uint32_t* UseCounts::find(ValueId id)
{
    if (id.index() < counts_.size())
        return &counts_[id.index()];
    // Looks the id up without inserting it, so asking about an unknown id leaves the map
    // unchanged.
    auto found = beyond_table_.find(id);
    return found == beyond_table_.end() ? nullptr : &found->second;
}

std::uint32_t UseCounts::release(ValueId id)
{
    std::uint32_t* count = find(id);
    // Only operands that were counted are released, so a count never goes below zero.
    if (!count || *count == 0)
        return 0;
    return --*count;
}

} // namespace tarnel::mir::opt
