// The direct outputs of a pipeline's Process and Call stages. Compiling or control thread: built with the
// execution plan.

#include "tarnel/src/run/direct_outputs.h"

#include "tarnel/src/program/pipeline.h"

#include <optional>

namespace tarnel::run
{
namespace
{

using program::Stage;
using program::StageOperand;

constexpr std::uint32_t no_writer = UINT32_MAX;
constexpr std::uint32_t many_writers = UINT32_MAX - 1;

} // namespace

std::vector<std::uint32_t> find_direct_outputs(const program::Pipeline& pipeline)
{
    const std::size_t registers = static_cast<std::size_t>(pipeline.register_count);
    std::vector<std::uint32_t> writer(registers, no_writer);
    std::vector<bool> read(registers, false);
    // Per Return value: the register every Return reads it from, absent once one reads another or no plain
    // register.
    std::vector<std::optional<std::uint64_t>> returned;
    bool any_return = false;
    for (std::size_t pc = 0; pc < pipeline.stages.size(); ++pc)
    {
        const Stage& stage = pipeline.stages[pc];
        for (const program::RegisterIndex& written : stage.written_registers())
            if (written.index() < registers)
            {
                std::uint32_t& w = writer[written.index()];
                w = w == no_writer ? static_cast<std::uint32_t>(pc) : many_writers;
            }
        for (const StageOperand* operand : stage.read_operands())
            if (std::optional<program::RegisterIndex> reg = operand->read_register();
                reg && reg->index() < registers)
                read[reg->index()] = true;
        if (const auto* ret = stage.as<Stage::Return>())
        {
            if (!any_return)
            {
                returned.resize(ret->values.size());
                for (std::size_t j = 0; j < ret->values.size(); ++j)
                    if (const auto* reg = ret->values[j].as<StageOperand::Register>())
                        returned[j] = reg->index.index();
            }
            else
            {
                if (ret->values.size() < returned.size())
                    returned.resize(ret->values.size());
                for (std::size_t j = 0; j < returned.size(); ++j)
                {
                    const auto* reg = ret->values[j].as<StageOperand::Register>();
                    if (reg == nullptr || returned[j] != reg->index.index())
                        returned[j].reset();
                }
            }
            any_return = true;
        }
    }
    // The stages a jump back can run again: every cycle crosses each stage it holds by one such jump. A
    // processor run again writes a buffer of its own, and the Return then copies its last value over the
    // caller's buffer, which views of the earlier value (a Copy) may still read.
    std::vector<int> loop_depth(pipeline.stages.size() + 1, 0);
    for (std::size_t pc = 0; pc < pipeline.stages.size(); ++pc)
        for (std::uint64_t target : pipeline.stages[pc].targets())
            if (target <= pc)
            {
                ++loop_depth[target];
                --loop_depth[pc + 1];
            }
    std::vector<std::uint32_t> facts(pipeline.stages.size(), 0);
    int depth = 0;
    for (std::size_t pc = 0; pc < pipeline.stages.size(); ++pc)
    {
        const Stage& stage = pipeline.stages[pc];
        depth += loop_depth[pc];
        if (const auto* process = stage.as<Stage::Process>(); process != nullptr && depth == 0)
        {
            for (std::size_t k = 0; k < process->outputs.size() && k < 8; ++k)
            {
                std::uint64_t reg = process->outputs[k].index();
                if (reg >= registers || writer[reg] != pc)
                    continue;
                for (std::size_t j = 0; j < returned.size() && j < 15; ++j)
                    if (returned[j] == reg)
                    {
                        facts[pc] |= static_cast<std::uint32_t>(j + 1) << (4 * k);
                        break;
                    }
            }
        }
        else if (const auto* call = stage.as<Stage::Call>())
        {
            for (std::size_t i = 0; i < call->outputs.size() && i < 32; ++i)
                if (std::uint64_t reg = call->outputs[i].index(); reg < registers && !read[reg])
                    facts[pc] |= 1u << i;
        }
    }
    return facts;
}

} // namespace tarnel::run
