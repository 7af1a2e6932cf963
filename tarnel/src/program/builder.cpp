// Pipeline and program assembly with the invariant stops of the code generator. Compiling thread.

#include "tarnel/src/program/builder.h"

#include "base/src/stop.h"
#include "tarnel/src/program/messages.h"

#include <algorithm>
#include <limits>

namespace tarnel::program
{
namespace
{

// The one slot value for which slot + 1 wraps to 0. finish sizes its slot tables as slot + 1, so
// push turns this value away.
constexpr std::uint64_t all_ones = std::numeric_limits<std::uint64_t>::max();

// Accepts row indices below row_count: with three rows index 2 passes and 3 stops, and with none
// the first StreamConstant operand stops. It runs from finish, not push, because the rows can be
// set and pushed stages patched after a stage goes in.
void check_constant_operands(const std::vector<Stage>& stages, std::size_t row_count)
{
    for (const Stage& stage : stages)
        for (const StageOperand* operand : stage.read_operands())
            if (const StageOperand::StreamConstant* row = operand->as<StageOperand::StreamConstant>())
                if (row->index >= row_count)
                    base::fatal_stopf(messages::constant_out_of_range,
                                      static_cast<unsigned long long>(row->index), row_count);
}

// One more than the largest register any stage reads or writes, at least `handed_out`.
std::uint64_t count_registers(const std::vector<Stage>& stages, std::uint64_t handed_out)
{
    // Starting from handed_out keeps registers that no stage touches in the count. With 4 handed
    // out, a highest used register of 2 leaves 4, while register 6 raises it to 7.
    std::uint64_t count = handed_out;
    for (const Stage& stage : stages)
    {
        for (const StageOperand* operand : stage.read_operands())
            if (std::optional<RegisterIndex> reg = operand->read_register())
                count = std::max(count, reg->value + 1);
        for (RegisterIndex reg : stage.written_registers())
            count = std::max(count, reg.value + 1);
    }
    return count;
}

// The first pass records and compares callees per slot, the second turns the optionals into plain
// indices. targets is indexed unchecked, so slot_count must exceed the slot of each Call; finish
// widens the count over the Call stages before calling this.
std::vector<PipelineIndex> call_slot_targets(const std::vector<Stage>& stages, std::size_t slot_count)
{
    std::vector<std::optional<PipelineIndex>> targets(slot_count);
    for (const Stage& stage : stages)
    {
        const Stage::Call* call = stage.as<Stage::Call>();
        if (call == nullptr)
            continue;
        std::optional<PipelineIndex>& target = targets[call->call_state_slot];
        // The first Call naming a slot sets its callee and later ones must agree: two calls on
        // slot 2 may both target pipeline 5, but 5 and then 6 stops.
        if (!target)
            target = call->callee;
        else if (!(*target == call->callee))
            base::fatal_stopf(messages::call_slot_targets_differ,
                              static_cast<unsigned long long>(call->call_state_slot));
    }
    std::vector<PipelineIndex> out;
    for (std::size_t slot = 0; slot < slot_count; ++slot)
    {
        if (!targets[slot])
            base::fatal_stopf(messages::call_slot_unclaimed, static_cast<unsigned long long>(slot));
        out.push_back(*targets[slot]);
    }
    return out;
}

} // namespace

std::uint64_t PipelineBuilder::push(Stage stage)
{
    if (const Stage::Process* process = stage.as<Stage::Process>())
        base::check(!process->stateful || process->state_slot != all_ones, messages::processor_slot_overflow);
    if (const Stage::Call* call = stage.as<Stage::Call>())
        base::check(call->call_state_slot != all_ones, messages::call_slot_overflow);
    stages_.push_back(std::move(stage));
    return stages_.size() - 1;
}

// The reference points into stages_, so a later push can invalidate it; hold on to the index
// instead.
Stage& PipelineBuilder::stage(std::uint64_t index)
{
    if (index >= stages_.size())
        base::fatal_stopf(messages::index_out_of_bounds, stages_.size(), static_cast<std::size_t>(index));
    return stages_[index];
}

Pipeline PipelineBuilder::finish(std::vector<StateKey> processor_slot_keys,
                                 std::vector<std::optional<StateKey>> call_slot_keys) &&
{
    check_constant_operands(stages_, stream_constants_.size());

    // The tables start at the recorded key counts and only grow, so the resizes below never drop a
    // key. With two processor keys and a stateful Process on slot 4, the table gets five entries
    // and slots 2 to 4 hold key 0.
    std::size_t processor_slots = processor_slot_keys.size();
    std::size_t call_slots = call_slot_keys.size();
    Pipeline pipeline;
    for (const Stage& stage : stages_)
    {
        if (const Stage::Process* process = stage.as<Stage::Process>(); process && process->stateful)
            processor_slots = std::max<std::size_t>(processor_slots, process->state_slot + 1);
        if (const Stage::Call* call = stage.as<Stage::Call>())
            call_slots = std::max<std::size_t>(call_slots, call->call_state_slot + 1);
        pipeline.max_stage_operands =
            std::max<std::uint64_t>(pipeline.max_stage_operands, stage.read_operands().size());
        pipeline.max_stage_outputs =
            std::max<std::uint64_t>(pipeline.max_stage_outputs, stage.written_registers().size());
    }
    processor_slot_keys.resize(processor_slots, StateKey(0));
    call_slot_keys.resize(call_slots, std::nullopt);

    // This call and count_registers read stages_, so both must come before it is moved out.
    pipeline.call_state_slot_targets = call_slot_targets(stages_, call_slots);
    pipeline.register_count = count_registers(stages_, registers_handed_out_);
    pipeline.processor_state_slot_keys = std::move(processor_slot_keys);
    pipeline.call_state_slot_keys = std::move(call_slot_keys);
    pipeline.stages = std::move(stages_);
    pipeline.input_port_types = std::move(input_port_types_);
    pipeline.output_port_types = std::move(output_port_types_);
    pipeline.memories = std::move(memories_);
    pipeline.stream_constants = std::move(stream_constants_);
    return pipeline;
}

void ProgramBuilder::insert_parameter(ParamId id, Scalar default_value)
{
    if (!parameters_.emplace(id, default_value).second)
        base::fatal_stopf(messages::parameter_already_defined, static_cast<unsigned long long>(id.value));
}

// The map iterates by ascending id, so ids 7, 3 and 12 get indices 1, 0 and 2 whatever the order
// of insertion. A later insert can shift indices already given out.
std::map<ParamId, std::uint32_t> ProgramBuilder::parameter_indices() const
{
    std::map<ParamId, std::uint32_t> indices;
    std::uint32_t next = 0;
    for (const auto& [id, value] : parameters_)
        indices.emplace(id, next++);
    return indices;
}

void ProgramBuilder::place(PipelineIndex index, Pipeline pipeline)
{
    if (index.value >= pipelines_.size())
        base::fatal_stopf(messages::pipeline_index_out_of_bounds, index.value);
    if (pipelines_[index.value])
        base::fatal_stopf(messages::pipeline_already_defined, index.value);
    pipelines_[index.value] = std::move(pipeline);
}

Program ProgramBuilder::finish(std::uint64_t max_block_size) &&
{
    Program program;
    // This and the loop below walk the same map in the same order, so a parameter's index is also
    // its position in program.parameters.
    program.parameter_indices = parameter_indices();
    for (const auto& [id, value] : parameters_)
        program.parameters.push_back({id, value});
    // The check and the depth computation read pipelines_ and so come before the move. Slots never
    // placed stay empty in the finished program.
    check_parameter_operands(pipelines_, program.parameters.size());
    program.call_depths = compute_call_depths(pipelines_);
    program.pipelines = std::move(pipelines_);
    program.max_block_size = max_block_size;
    return program;
}

} // namespace tarnel::program
