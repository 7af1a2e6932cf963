// Absorber simplification: the first absorbing operand fixes the result to a constant.

#include "tarnel/src/mir/opt/absorber.h"

#include "tarnel/src/mir/opt/port_constants.h"

#include <optional>

namespace tarnel::mir::opt
{
namespace
{

// The absorbing element of the first operand that is one; later operands are not looked at.
std::optional<Scalar> first_absorber(const Apply& apply, SimplifyOptions options)
{
    for (std::size_t i = 0; i < apply.operands.size(); ++i)
    {
        // Only a constant matches, and most operands are values: their port is not asked for, which
        // costs more than the whole test.
        if (!apply.operands[i].as<Const>())
            continue;
        const ops::InputPortType input = apply.op.input_port(i);
        if (is_usable(input.absorber, options) && matches(apply.operands[i], input.absorber->value))
            return input.absorber->value;
    }
    return std::nullopt;
}

// The Copy of the absorbing element spread over the output's channels; none for an event or structured
// output, or one of another element type.
std::optional<Copy> absorbed(const Scalar& absorber, const PortType& output, ValueId dest)
{
    const ops::AtomType* out = output.as_atom();
    if (!out || out->timing == Timing::event || out->element != absorber.element_type())
        return std::nullopt;
    const std::size_t channels = out->width ? *out->width : 1;
    return Copy{Const{ElementVec::from_scalar(absorber).broadcast(channels), out->timing}, dest};
}

} // namespace

std::uint64_t Absorber::run(MirFunction& function) const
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
            const std::optional<Scalar> absorber = first_absorber(*apply, options_);
            if (!absorber)
                continue;
            std::optional<Copy> copy = absorbed(*absorber, apply->op.output_port(0), apply->results.front());
            if (!copy)
                continue;
            instruction = Instruction(std::move(*copy));
            ++rewritten;
        }
    }
    return rewritten;
}

} // namespace tarnel::mir::opt
