// Constant folding: each instruction is looked at once per run and, when its operands fix its value,
// becomes a Copy of that constant with the destination it had.

#include "tarnel/src/mir/opt/const_fold.h"

#include "base/src/stop.h"
#include "tarnel/src/mir/opt/messages.h"
#include "tarnel/src/mir/opt/operator_sets.h"

#include <optional>
#include <vector>

namespace tarnel::mir::opt
{
namespace
{

std::optional<Copy> fold_splat(const Splat& splat)
{
    const Const* source = splat.src.as<Const>();
    if (!source || source->values.size() != 1)
        return std::nullopt;
    return Copy{Const{source->values.broadcast(splat.channels), Timing::uniform}, splat.dest};
}

std::optional<Copy> fold_to_stream(const ToStream& to_stream)
{
    const Const* source = to_stream.src.as<Const>();
    if (!source)
        return std::nullopt;
    return Copy{Const{source->values, Timing::stream}, to_stream.dest};
}

std::optional<Copy> fold_cast(const Cast& cast)
{
    const Const* source = cast.src.as<Const>();
    if (!source)
        return std::nullopt;
    std::optional<ElementVec> converted = source->values.convert(cast.to.element);
    if (!converted)
        return std::nullopt;
    return Copy{Const{std::move(*converted), source->timing}, cast.dest};
}

std::optional<Copy> fold_apply(const Apply& apply)
{
    // Every sweep looks at every instruction again, and most applies read a value: those are passed over
    // before the operator's ports are asked for or a list of operands is made.
    for (const Operand& operand : apply.operands)
        if (!operand.as<Const>())
            return std::nullopt;
    if (!is_foldable(apply.op.kind()) || apply.op.output_count() == 0)
        return std::nullopt;
    const PortType output = apply.op.output_port(0);
    if (!output.is_atom() || output.timing() == Timing::event || apply.results.size() != 1)
        return std::nullopt;
    std::vector<ElementVec> operands;
    operands.reserve(apply.operands.size());
    for (const Operand& operand : apply.operands)
        operands.push_back(operand.as<Const>()->values); // the operands' timings are not passed on
    std::optional<std::vector<ElementVec>> folded = apply.op.try_fold(std::move(operands));
    if (!folded || folded->size() != 1)
        return std::nullopt;

    // The declared channel count, read from the port looked at above.
    const ops::AtomType* atom = output.as_atom();
    base::check(atom != nullptr, messages::expected_atom_output);
    const std::size_t declared = atom->width ? *atom->width : 1;
    ElementVec& result = folded->front();
    if (result.size() != declared)
        base::fatal_stopf(messages::fold_channel_count, result.size(), declared);
    return Copy{Const{std::move(result), atom->timing}, apply.results.front()};
}

std::optional<Copy> fold(const Instruction& instruction)
{
    if (const Splat* splat = instruction.as<Splat>())
        return fold_splat(*splat);
    if (const ToStream* to_stream = instruction.as<ToStream>())
        return fold_to_stream(*to_stream);
    if (const Cast* cast = instruction.as<Cast>())
        return fold_cast(*cast);
    if (const Apply* apply = instruction.as<Apply>())
        return fold_apply(*apply);
    return std::nullopt;
}

} // namespace

std::uint64_t ConstFold::run(MirFunction& function) const
{
    std::uint64_t rewritten = 0;
    for (std::optional<Block>& block : function.blocks)
    {
        if (!block)
            continue;
        for (Instruction& instruction : block->instructions)
        {
            if (std::optional<Copy> copy = fold(instruction))
            {
                instruction = Instruction(std::move(*copy));
                ++rewritten;
            }
        }
    }
    return rewritten;
}

} // namespace tarnel::mir::opt
