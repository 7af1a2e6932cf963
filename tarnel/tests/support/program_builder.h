#pragma once
// Test-only helpers for hand-written programs: short stage and operand makers, a pipeline written stage by
// stage and a program of such pipelines, both passed through the real builders and validation. Test thread.

#include "base/src/stop.h"
#include "tarnel/src/compile/validate.h"
#include "tarnel/src/data_type/element_vec.h"
#include "tarnel/src/program/builder.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/program/stage.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnel_test
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;
using tarnel::data_type::Timing;
using tarnel::ops::AtomType;
using tarnel::ops::PortType;
using tarnel::program::Pipeline;
using tarnel::program::PipelineIndex;
using tarnel::program::Program;
using tarnel::program::RegisterIndex;
using tarnel::program::Stage;
using tarnel::program::StageOperand;

// Operands.
inline StageOperand reg(std::uint64_t index)
{
    return StageOperand::Register{RegisterIndex(index)};
}
inline StageOperand input(std::uint64_t index)
{
    return StageOperand::PipelineInput{index};
}
inline StageOperand parameter(std::uint32_t index)
{
    return StageOperand::Parameter{index};
}
inline StageOperand segment_length()
{
    return StageOperand::SegmentLength{};
}
inline StageOperand constant(ElementVec values)
{
    return StageOperand::Constant{std::move(values)};
}
template <class T> StageOperand constant(std::initializer_list<T> values)
{
    return StageOperand::Constant{ElementVec::from_elements<T>(values)};
}
inline StageOperand stream_repeat_of_register(std::uint64_t index)
{
    return StageOperand::StreamRepeatOf{StageOperand::Register{RegisterIndex(index)}};
}

// Port types.
inline PortType atom(PrimitiveType element, Timing timing, std::optional<std::uint16_t> width = std::nullopt)
{
    return AtomType{element, width, timing};
}

// A stream-constant row: `values` per channel, repeated for `frames` frames.
inline tarnel::program::StreamConstantEntry stream_constant_row(const ElementVec& values,
                                                                std::uint64_t frames)
{
    return {values, values.repeated(frames), frames, values.size()};
}

// Stages.
inline Stage copy(StageOperand source, std::uint64_t dest)
{
    return Stage::Copy{std::move(source), RegisterIndex(dest)};
}
inline Stage jump(std::uint64_t target)
{
    return Stage::Jump{target};
}
inline Stage branch(StageOperand condition, std::uint64_t then_target, std::uint64_t else_target)
{
    return Stage::Branch{std::move(condition), then_target, else_target};
}
inline Stage ret(std::vector<StageOperand> values = {})
{
    return Stage::Return{std::move(values)};
}
inline Stage reset_state(std::uint64_t slot)
{
    return Stage::ResetState{slot};
}
inline Stage load(std::uint64_t memory, std::uint64_t dest)
{
    return Stage::Load{memory, RegisterIndex(dest)};
}
inline Stage store(StageOperand value, std::uint64_t memory)
{
    return Stage::Store{std::move(value), memory};
}
inline std::vector<RegisterIndex> registers(std::initializer_list<std::uint64_t> indices)
{
    std::vector<RegisterIndex> out;
    for (std::uint64_t index : indices)
        out.push_back(RegisterIndex(index));
    return out;
}
// A stateless Process stage; pass `state_slot` for a stateful one.
inline Stage process(std::shared_ptr<const tarnel::run::Processor> processor,
                     std::vector<StageOperand> inputs, std::vector<RegisterIndex> outputs,
                     std::vector<PortType> output_types,
                     std::optional<std::uint64_t> state_slot = std::nullopt)
{
    return Stage::Process{state_slot.has_value(), state_slot.value_or(0), std::move(processor),
                          std::move(inputs),      std::move(outputs),     std::move(output_types)};
}
// A Call over the whole frame (offset 0, length the segment length).
inline Stage call(std::size_t callee, std::vector<StageOperand> args, std::vector<RegisterIndex> outputs,
                  std::vector<PortType> output_types, std::uint64_t call_state_slot)
{
    return Stage::Call{constant<std::int32_t>({0}), segment_length(),        std::move(args),
                       std::move(outputs),          std::move(output_types), {},
                       PipelineIndex{callee},       call_state_slot};
}

// A pipeline written stage by stage. Processor state slot i gets key i + 1; call state slots share no key.
class HandPipeline
{
public:
    HandPipeline& inputs(std::vector<PortType> types)
    {
        builder_.set_input_port_types(std::move(types));
        return *this;
    }
    HandPipeline& outputs(std::vector<PortType> types)
    {
        builder_.set_output_port_types(std::move(types));
        return *this;
    }
    HandPipeline& memories(std::vector<ElementVec> memories)
    {
        builder_.set_memories(std::move(memories));
        return *this;
    }
    HandPipeline& stream_constants(std::vector<tarnel::program::StreamConstantEntry> rows)
    {
        builder_.set_stream_constants(std::move(rows));
        return *this;
    }
    HandPipeline& stage(Stage stage)
    {
        builder_.push(std::move(stage));
        return *this;
    }

    // The finished pipeline, or its first validation error. Consumes the stages written so far.
    base::Result<Pipeline, tarnel::compile::ValidationError> try_build()
    {
        std::size_t processor_slots = 0;
        for (std::uint64_t i = 0; i < builder_.stage_count(); ++i)
            if (const Stage::Process* p = builder_.stage(i).as<Stage::Process>(); p && p->stateful)
                processor_slots = std::max<std::size_t>(processor_slots, p->state_slot + 1);
        std::vector<tarnel::hir::StateKey> keys;
        for (std::size_t slot = 0; slot < processor_slots; ++slot)
            keys.push_back(tarnel::hir::StateKey(slot + 1));
        Pipeline pipeline = std::move(builder_).finish(std::move(keys), {});
        auto valid = tarnel::compile::validate(pipeline.stages, pipeline.call_state_slot_keys.size(),
                                               pipeline.register_count);
        if (!valid)
            return base::fail(std::move(valid).error());
        return pipeline;
    }
    // The finished pipeline; a validation error stops the test with its debug form.
    Pipeline build()
    {
        auto built = try_build();
        if (!built)
            base::fatal_stop("hand-written pipeline is invalid: " + debug_text(built.error()));
        return std::move(built).value();
    }

private:
    tarnel::program::PipelineBuilder builder_;
};

// A program of hand-written pipelines, placed in order; `tombstone` leaves a slot empty.
class HandProgram
{
public:
    PipelineIndex add(Pipeline pipeline)
    {
        pipelines_.emplace_back(std::move(pipeline));
        return PipelineIndex{pipelines_.size() - 1};
    }
    PipelineIndex tombstone()
    {
        pipelines_.emplace_back(std::nullopt);
        return PipelineIndex{pipelines_.size() - 1};
    }
    HandProgram& parameter(std::uint64_t id, Scalar default_value)
    {
        parameters_.emplace_back(tarnel::hir::ParamId(id), default_value);
        return *this;
    }

    // The program through the program builder; a call cycle stops the test with its debug form.
    Program build(std::uint64_t max_block_size) &&
    {
        auto acyclic = tarnel::compile::validate_call_graph(pipelines_);
        if (!acyclic)
            base::fatal_stop("hand-written program is invalid: " + debug_text(acyclic.error()));
        tarnel::program::ProgramBuilder builder(pipelines_.size());
        for (const auto& [id, value] : parameters_)
            builder.insert_parameter(id, value);
        for (std::size_t index = 0; index < pipelines_.size(); ++index)
            if (pipelines_[index])
                builder.place(PipelineIndex{index}, std::move(*pipelines_[index]));
        return std::move(builder).finish(max_block_size);
    }

private:
    std::vector<std::optional<Pipeline>> pipelines_;
    std::vector<std::pair<tarnel::hir::ParamId, Scalar>> parameters_;
};

} // namespace tarnel_test
