// Identity simplification: find the one operand that is not an identity element and pass it through.

#include "tarnel/src/mir/opt/identity.h"

#include "tarnel/src/mir/opt/port_constants.h"

#include <optional>

namespace tarnel::mir::opt
{
namespace
{

// The position of the only operand that is not a usable identity; none when there are two or more, or
// when every operand is one (constant folding is left to handle that).
std::optional<std::size_t> only_kept_operand(const Apply& apply, SimplifyOptions options)
{
    std::optional<std::size_t> kept;
    for (std::size_t i = 0; i < apply.operands.size(); ++i)
    {
        // Only a constant can be an identity, and asking for a port costs more than the whole test: a value
        // is kept without it.
        if (apply.operands[i].as<Const>())
        {
            const ops::InputPortType input = apply.op.input_port(i);
            if (is_usable(input.identity, options) && matches(apply.operands[i], input.identity->value))
                continue;
        }
        if (kept)
            return std::nullopt;
        kept = i;
    }
    return kept;
}

// What carries the kept operand's value to the output port type, if anything does.
std::optional<Instruction> pass_through(const PortType& input, const PortType& output, const Operand& operand,
                                        ValueId dest)
{
    if (input == output)
        return Instruction(Copy{operand, dest});
    const ops::AtomType* in = input.as_atom();
    const ops::AtomType* out = output.as_atom();
    if (!in || !out || in->timing != Timing::uniform || in->element != out->element)
        return std::nullopt;
    if (out->timing == Timing::stream && in->width == out->width)
        return Instruction(ToStream{operand, dest});
    if (out->timing == Timing::uniform && !in->width && out->width && *out->width > 1)
        return Instruction(Splat{operand, dest, *out->width});
    return std::nullopt;
}

} // namespace

std::uint64_t Identity::run(MirFunction& function) const
{
    std::uint64_t rewritten = 0;
    for (std::optional<Block>& block : function.blocks)
    {
        if (!block)
            continue;
        for (Instruction& instruction : block->instructions)
        {
            const Apply* apply = instruction.as<Apply>();
            if (!apply || !is_simplification_candidate(*apply))
                continue;
            const std::optional<std::size_t> kept = only_kept_operand(*apply, options_);
            if (!kept)
                continue;
            std::optional<Instruction> replacement =
                pass_through(apply->op.input_port(*kept).port, apply->op.output_port(0),
                             apply->operands[*kept], apply->results.front());
            if (!replacement)
                continue;
            instruction = std::move(*replacement);
            ++rewritten;
        }
    }
    return rewritten;
}

} // namespace tarnel::mir::opt
