// Copy propagation: collect the copies, resolve each to the end of its chain, rewrite the uses.

#include "tarnel/src/mir/opt/copy_prop.h"

#include "tarnel/src/mir/opt/uses.h"

#include <unordered_map>
#include <vector>

namespace tarnel::mir::opt
{
namespace
{

// A value beyond the value table has no type: it matches only another such value.
bool same_port_type(const MirFunction& function, ValueId a, ValueId b)
{
    const bool a_typed = a.index() < function.values.size();
    const bool b_typed = b.index() < function.values.size();
    if (!a_typed || !b_typed)
        return a_typed == b_typed;
    return function.values[a.index()].ty == function.values[b.index()].ty;
}

struct Record
{
    enum class State : std::uint8_t
    {
        unresolved,
        on_path,
        resolved,
        cyclic,
    };

    // Points into the function; nothing the rewrite replaces (see resolve), so it stays valid and unchanged.
    const Operand* source;
    State state = State::unresolved;
    const Operand* end = nullptr;
};

using CopyMap = std::unordered_map<ValueId, Record>;

CopyMap collect(const MirFunction& function)
{
    CopyMap records;
    for (const std::optional<Block>& block : function.blocks)
    {
        if (!block)
            continue;
        for (const Instruction& instruction : block->instructions)
        {
            const Copy* copy = instruction.as<Copy>();
            if (!copy)
                continue;
            const bool recorded =
                copy->src.as<Const>() ||
                (copy->src.as<Value>() && same_port_type(function, copy->dest, copy->src.as<Value>()->id));
            if (recorded)
                records.insert_or_assign(copy->dest, Record{&copy->src});
        }
    }
    return records;
}

// Follows the chain from `start` to the first operand that is not a recorded value and marks every record
// on the way with it, so each record is walked once (path compression). A chain that meets itself, or
// leads into a cycle, resolves to nothing: after as many steps as there are records it would still stand
// on a recorded value.
void resolve(CopyMap& records, ValueId start)
{
    std::vector<Record*> path;
    const Operand* end = nullptr;
    Record* current = &records.at(start);
    while (true)
    {
        if (current->state == Record::State::resolved)
        {
            end = current->end;
            break;
        }
        if (current->state != Record::State::unresolved) // on_path or cyclic: a cycle
            break;
        current->state = Record::State::on_path;
        path.push_back(current);
        const Value* next = current->source->as<Value>();
        auto found = next ? records.find(next->id) : records.end();
        if (found == records.end())
        {
            // The end is never itself a recorded value, so no rewrite touches it.
            end = current->source;
            break;
        }
        current = &found->second;
    }
    for (Record* record : path)
    {
        record->state = end ? Record::State::resolved : Record::State::cyclic;
        record->end = end;
    }
}

} // namespace

std::uint64_t CopyProp::run(MirFunction& function) const
{
    CopyMap records = collect(function);
    bool any_resolved = false;
    for (auto& [dest, record] : records)
    {
        if (record.state == Record::State::unresolved)
            resolve(records, dest);
        any_resolved = any_resolved || record.end != nullptr;
    }
    if (!any_resolved)
        return 0;

    std::uint64_t replaced = 0;
    auto rewrite = [&](Operand& operand)
    {
        const Value* value = operand.as<Value>();
        if (!value)
            return;
        auto found = records.find(value->id);
        if (found == records.end() || !found->second.end)
            return;
        operand = *found->second.end;
        ++replaced;
    };
    for (std::optional<Block>& block : function.blocks)
    {
        if (!block)
            continue;
        for (Instruction& instruction : block->instructions)
            for_each_operand(instruction, rewrite);
        for_each_operand(block->terminator, rewrite);
    }
    return replaced;
}

} // namespace tarnel::mir::opt
