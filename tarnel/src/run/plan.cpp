// Preparing the execution plan: which stages are uniform scalar arithmetic, with their operands' places and
// kernels. Compiling or control thread.

#include "tarnel/src/run/plan.h"

#include "tarnel/src/program/program.h"
#include "tarnel/src/run/processor.h"

#include <cstring>
#include <optional>

namespace tarnel::run
{
namespace
{

using data_type::PrimitiveType;
using program::Stage;
using program::StageOperand;

// Where the operand is read, when the plan can say so before the run: a one-element constant of the
// stage's element type, a register of the pipeline, or a pipeline input (whose view is looked at when the
// stage runs). Anything else leaves the stage to the interpreter.
std::optional<PlannedOperand> plan_operand(const StageOperand& operand, PrimitiveType element,
                                           std::uint64_t register_count)
{
    if (const auto* constant = operand.as<StageOperand::Constant>())
    {
        if (constant->values.element_type() != element || constant->values.size() != 1)
            return std::nullopt;
        PlannedOperand planned{PlannedOperand::Source::constant, 0, 0};
        std::span<const std::byte> bytes = constant->values.bytes();
        std::memcpy(&planned.bits, bytes.data(), std::min(bytes.size(), sizeof planned.bits));
        return planned;
    }
    if (const auto* reg = operand.as<StageOperand::Register>())
    {
        if (reg->index.index() >= register_count)
            return std::nullopt;
        return PlannedOperand{PlannedOperand::Source::reg, reg->index.index(), 0};
    }
    if (const auto* input = operand.as<StageOperand::PipelineInput>())
        return PlannedOperand{PlannedOperand::Source::input, input->index, 0};
    return std::nullopt;
}

// A stateless stage of two inputs and one uniform one-channel output of a number type, whose kind has a
// direct kernel for that type.
StagePlan plan_stage(const Stage& stage, std::uint64_t register_count)
{
    const auto* process = stage.as<Stage::Process>();
    if (process == nullptr || process->stateful || process->processor == nullptr ||
        process->inputs.size() != 2 || process->outputs.size() != 1 || process->output_types.size() != 1)
        return {};
    const ops::AtomType* atom = process->output_types[0].as_atom();
    if (atom == nullptr || atom->timing != data_type::Timing::uniform || atom->width.value_or(1) != 1)
        return {};
    ScalarKernel kernel = scalar_kernel(*process->processor, atom->element);
    std::uint64_t output = process->outputs[0].index();
    if (kernel == nullptr || output >= register_count)
        return {};
    std::optional<PlannedOperand> a = plan_operand(process->inputs[0], atom->element, register_count);
    std::optional<PlannedOperand> b = plan_operand(process->inputs[1], atom->element, register_count);
    if (!a || !b)
        return {};
    return StagePlan{kernel, atom->element, output, {*a, *b}};
}

} // namespace

ExecutionPlan::ExecutionPlan(const program::Program& program) : program_(&program)
{
    pipelines_.resize(program.pipelines.size());
    for (std::size_t p = 0; p < program.pipelines.size(); ++p)
    {
        const std::optional<program::Pipeline>& pipeline = program.pipelines[p];
        if (!pipeline)
            continue;
        std::vector<StagePlan>& stages = pipelines_[p];
        stages.reserve(pipeline->stages.size());
        for (const Stage& stage : pipeline->stages)
        {
            stages.push_back(plan_stage(stage, pipeline->register_count));
            if (stages.back().kernel != nullptr)
                ++planned_;
        }
    }
}

} // namespace tarnel::run
