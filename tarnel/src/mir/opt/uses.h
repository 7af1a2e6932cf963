#pragma once
// Walks over the operand positions of instructions and terminators, and the use counts that the dead
// parameter and dead code passes decide by. Build thread only.

#include "tarnel/src/mir/function.h"

#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tarnel::mir::opt
{

// Calls f on every operand position of the instruction (const or mutable): the source of Copy, ToStream,
// Splat, Cast and Store; every Apply operand; a Call's arguments, then its segment's offset, length and
// present output inits; the reduce and find operands in field order; an EmitEvent's frame, then payload.
template <class InstructionT, class F>
requires std::is_same_v<std::remove_const_t<InstructionT>, Instruction>
void for_each_operand(InstructionT& instruction, F&& f)
{
    instruction.visit(
        [&](auto& i)
        {
            using K = std::remove_cvref_t<decltype(i)>;
            if constexpr (std::is_same_v<K, Copy> || std::is_same_v<K, ToStream> ||
                          std::is_same_v<K, Splat> || std::is_same_v<K, Cast>)
                f(i.src);
            else if constexpr (std::is_same_v<K, Store>)
                f(i.value);
            else if constexpr (std::is_same_v<K, Apply>)
                for (auto& operand : i.operands)
                    f(operand);
            else if constexpr (std::is_same_v<K, Call>)
            {
                for (auto& arg : i.args)
                    f(arg);
                if (i.segment)
                {
                    f(i.segment->offset);
                    f(i.segment->length);
                    for (auto& init : i.segment->output_inits)
                        if (init)
                            f(*init);
                }
            }
            else if constexpr (std::is_same_v<K, ReduceFirst> || std::is_same_v<K, ReduceLast>)
            {
                f(i.source);
                f(i.fallback);
            }
            else if constexpr (std::is_same_v<K, ReduceAt>)
            {
                f(i.source);
                f(i.index);
                f(i.fallback);
            }
            else if constexpr (std::is_same_v<K, FindFirst>)
            {
                f(i.source);
                f(i.comparand);
            }
            else if constexpr (std::is_same_v<K, EmitEvent>)
            {
                f(i.frame);
                if (i.payload)
                    f(*i.payload);
            }
            // Load and ResetState read no operand.
        });
}

// Calls f on every operand of the terminator: Return's values; Jump's args; Branch's condition, then and
// else args; Switch's scrutinee, each arm's args in order, then the default args.
template <class TerminatorT, class F>
requires std::is_same_v<std::remove_const_t<TerminatorT>, Terminator>
void for_each_operand(TerminatorT& terminator, F&& f)
{
    auto each = [&](auto& list)
    {
        for (auto& operand : list)
            f(operand);
    };
    std::visit(
        [&](auto& t)
        {
            using K = std::remove_cvref_t<decltype(t)>;
            if constexpr (std::is_same_v<K, Return>)
                each(t.values);
            else if constexpr (std::is_same_v<K, Jump>)
                each(t.args);
            else if constexpr (std::is_same_v<K, Branch>)
            {
                f(t.condition);
                each(t.then_args);
                each(t.else_args);
            }
            else
            {
                f(t.scrutinee);
                for (auto& arm : t.arms)
                    each(arm.args);
                each(t.default_args);
            }
        },
        terminator.kind);
}

// How many operands name each value, over every live block. Values beyond the value table (which no
// well-formed function names) are counted apart so that they cannot alias a real one.
class UseCounts
{
public:
    explicit UseCounts(const MirFunction& function);

    bool is_used(ValueId id) const;
    // Forgets one use of id, which must have one; returns the uses left.
    std::uint32_t release(ValueId id);

private:
    std::uint32_t* find(ValueId id);

    std::vector<std::uint32_t> counts_;
    std::unordered_map<ValueId, std::uint32_t> beyond_table_;
};

} // namespace tarnel::mir::opt
