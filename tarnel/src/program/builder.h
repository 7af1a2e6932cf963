#pragma once
// The builders that alone make pipelines and programs: stages are pushed (and patched) one by one, finishing
// fixes the tables and sizes and stops on a broken compiler invariant. Compiling thread; one builder per
// pipeline or program, consumed by finish.

#include "tarnel/src/program/pipeline.h"
#include "tarnel/src/program/program.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarnel::program
{

class PipelineBuilder
{
public:
    // Appends `stage` and answers its index. A stateful Process or a Call whose slot is all ones stops.
    std::uint64_t push(Stage stage);
    std::uint64_t stage_count() const noexcept { return stages_.size(); }
    // A pushed stage, for patching its targets or reset slot before finishing.
    Stage& stage(std::uint64_t index);

    // The registers the compiler handed out; the register count is at least this.
    void set_registers_handed_out(std::uint64_t count) noexcept { registers_handed_out_ = count; }
    void set_input_port_types(std::vector<PortType> types) { input_port_types_ = std::move(types); }
    void set_output_port_types(std::vector<PortType> types) { output_port_types_ = std::move(types); }
    void set_memories(std::vector<ElementVec> memories) { memories_ = std::move(memories); }
    void set_stream_constants(std::vector<StreamConstantEntry> rows) { stream_constants_ = std::move(rows); }

    // The pipeline, with its slot tables filled from the recorded keys by position (entries without a
    // recorded key hold key 0, or none), the call state slot targets, the register count and the two maxima.
    // Stops on a StreamConstant past the table, a call state slot no Call names and calls sharing a slot with
    // different callees.
    Pipeline finish(std::vector<StateKey> processor_slot_keys,
                    std::vector<std::optional<StateKey>> call_slot_keys) &&;

private:
    std::vector<Stage> stages_;
    std::uint64_t registers_handed_out_ = 0;
    std::vector<PortType> input_port_types_;
    std::vector<PortType> output_port_types_;
    std::vector<ElementVec> memories_;
    std::vector<StreamConstantEntry> stream_constants_;
};

class ProgramBuilder
{
public:
    // A table of `slot_count` tombstones.
    explicit ProgramBuilder(std::uint64_t slot_count) : pipelines_(slot_count) {}

    // An id already present stops.
    void insert_parameter(ParamId id, Scalar default_value);
    // Each parameter's index: its position in ascending id order.
    std::map<ParamId, std::uint32_t> parameter_indices() const;

    // Places `pipeline` in its slot; an index past the table or a slot already filled stops.
    void place(PipelineIndex index, Pipeline pipeline);

    // The program with its table, parameters, parameter indices, call depths and max block size; runs the
    // parameter operand check. The side maps are the module compiler's to fill.
    Program finish(std::uint64_t max_block_size) &&;

private:
    std::vector<std::optional<Pipeline>> pipelines_;
    std::map<ParamId, Scalar> parameters_;
};

} // namespace tarnel::program
