#pragma once
// A compiled program: the pipeline table (a slot may be a tombstone), the program parameters, call depths and
// the side maps that stay with the runtime. Built once by the program builder on the compiling thread and
// never changed; the table, parameters and depths are then read on the audio thread.

#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/hir/origin.h"
#include "tarnel/src/mir/function.h"
#include "tarnel/src/program/pipeline.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnel::program
{

using hir::FunctionId;
using hir::ParamId;
using mir::BlockId;

struct ProgramParameter
{
    ParamId id;
    Scalar default_value;
};

// Where a function's MIR landed in its pipeline (the function compiler's side maps).
struct FunctionStageMaps
{
    std::map<std::pair<std::uint64_t, BlockId>, std::uint64_t>
        instruction_stages; // (position, block) → stage
    std::map<BlockId, std::uint64_t> block_starts;
    std::map<BlockId, std::uint64_t> terminator_to_stage;
};

// One output of one stage of one pipeline.
struct StageOutputKey
{
    PipelineIndex pipeline;
    std::uint64_t stage = 0;
    std::uint64_t output = 0;

    friend bool operator==(const StageOutputKey&, const StageOutputKey&) = default;
    friend auto operator<=>(const StageOutputKey& a, const StageOutputKey& b)
    {
        return std::tie(a.pipeline.value, a.stage, a.output) <=>
               std::tie(b.pipeline.value, b.stage, b.output);
    }
};

struct Program
{
    std::vector<std::optional<Pipeline>> pipelines; // an empty slot is a tombstone
    std::vector<ProgramParameter> parameters;       // ascending id; a Parameter operand indexes it
    std::map<ParamId, std::uint32_t> parameter_indices;
    std::vector<std::uint64_t> call_depths; // one per slot; 0 for a tombstone
    std::uint64_t max_block_size = 0;
    std::vector<PipelineIndex> released_pipeline_indices;
    std::map<FunctionId, PipelineIndex> function_map;
    std::map<FunctionId, FunctionStageMaps> function_stage_maps;
    std::map<StageOutputKey, hir::Annotation> value_annotations;

    // Audio thread. The pipeline at `index`; an index past the table or a tombstone stops the program.
    const Pipeline& pipeline(PipelineIndex index) const noexcept;
    // Audio thread. The pipeline at `index`, or null past the table or for a tombstone.
    const Pipeline* find_pipeline(PipelineIndex index) const noexcept;
};

// The callee of every Call stage of `pipeline`, in stage order, whether or not it names a pipeline.
std::vector<PipelineIndex> called_pipelines(const Pipeline& pipeline);

// For every slot, the callees of its Call stages in stage order, keeping only those that name a pipeline of
// the table (empty for a tombstone).
std::vector<std::vector<std::size_t>> call_graph(std::span<const std::optional<Pipeline>> pipelines);

// Depth of every slot: 1 + the deepest callee already done when its callees are all explored (a call back
// into the search path adds nothing), 1 without such callees, 0 for a tombstone.
std::vector<std::uint64_t> compute_call_depths(std::span<const std::optional<Pipeline>> pipelines);

// Stops unless every Parameter operand, and every StreamRepeatOf of a parameter, names an index below
// `parameter_count`.
void check_parameter_operands(std::span<const std::optional<Pipeline>> pipelines,
                              std::size_t parameter_count);

// Whether a voice of `old_index` in `old_program` may keep its state as a voice of `new_index` in
// `new_program`: equal state layouts for the pair and for every pair of callees reached from it (the
// pipelines the two sides' Call stages call, paired position by position in stage order as far as the
// shorter list goes, each distinct pair once, so call cycles end the walk), a missing or tombstoned pipeline
// failing its pair, and equal input port types of the two roots. `signature_of` is as for state_layout.
template <class SignatureOf>
bool can_keep_voice(const Program& old_program, PipelineIndex old_index, const Program& new_program,
                    PipelineIndex new_index, SignatureOf&& signature_of)
{
    std::vector<std::pair<std::size_t, std::size_t>> work{{old_index.value, new_index.value}};
    std::set<std::pair<std::size_t, std::size_t>> visited;
    while (!work.empty())
    {
        std::pair<std::size_t, std::size_t> pair = work.back();
        work.pop_back();
        if (!visited.insert(pair).second)
            continue;
        const Pipeline* old_pipeline = old_program.find_pipeline(PipelineIndex{pair.first});
        const Pipeline* new_pipeline = new_program.find_pipeline(PipelineIndex{pair.second});
        if (old_pipeline == nullptr || new_pipeline == nullptr)
            return false;
        if (!(state_layout(*old_pipeline, signature_of) == state_layout(*new_pipeline, signature_of)))
            return false;
        std::vector<PipelineIndex> old_callees = called_pipelines(*old_pipeline);
        std::vector<PipelineIndex> new_callees = called_pipelines(*new_pipeline);
        std::size_t shared = std::min(old_callees.size(), new_callees.size());
        for (std::size_t position = 0; position < shared; ++position)
            work.emplace_back(old_callees[position].value, new_callees[position].value);
    }
    return old_program.pipeline(old_index).input_port_types ==
           new_program.pipeline(new_index).input_port_types;
}

} // namespace tarnel::program
