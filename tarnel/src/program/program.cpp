// Pipeline lookup, call depths and the parameter operand check of a finished program. Lookup runs on any
// thread without allocating; the rest on the compiling thread.

#include "tarnel/src/program/program.h"

#include "base/src/stop.h"
#include "tarnel/src/program/messages.h"

namespace tarnel::program
{
// Callees come in stage order, and a pipeline called twice is listed twice.
std::vector<PipelineIndex> called_pipelines(const Pipeline& pipeline)
{
    std::vector<PipelineIndex> callees;
    for (const Stage& stage : pipeline.stages)
        if (const Stage::Call* call = stage.as<Stage::Call>())
            callees.push_back(call->callee);
    return callees;
}

// The result runs parallel to pipelines. Callees past the table or on a tombstone are dropped, so
// each number left indexes a present pipeline and compute_call_depths can use it unchecked.
std::vector<std::vector<std::size_t>> call_graph(std::span<const std::optional<Pipeline>> pipelines)
{
    std::vector<std::vector<std::size_t>> callees(pipelines.size());
    for (std::size_t index = 0; index < pipelines.size(); ++index)
    {
        if (!pipelines[index])
            continue;
        for (PipelineIndex callee : called_pipelines(*pipelines[index]))
            if (callee.value < pipelines.size() && pipelines[callee.value])
                callees[index].push_back(callee.value);
    }
    return callees;
}

const Pipeline& Program::pipeline(PipelineIndex index) const noexcept
{
    if (index.value >= pipelines.size())
        base::fatal_stopf(messages::index_out_of_bounds, pipelines.size(), index.value);
    if (!pipelines[index.value])
        base::fatal_stopf(messages::pipeline_is_tombstone, index.value);
    return *pipelines[index.value];
}

// Answers null where pipeline() would stop. The pointer refers into this program's own table.
const Pipeline* Program::find_pipeline(PipelineIndex index) const noexcept
{
    if (index.value >= pipelines.size() || !pipelines[index.value])
        return nullptr;
    return &*pipelines[index.value];
}

// Without cycles, a depth counts the pipelines on the longest call chain, so a leaf gets 1 and a
// tombstone stays 0. If A calls B and C, and B calls C, then C gets 1, B 2 and A 3. The
// depth-first walk keeps its own stack in path, so long chains do not use up the thread's stack.
std::vector<std::uint64_t> compute_call_depths(std::span<const std::optional<Pipeline>> pipelines)
{
    enum class Mark : std::uint8_t
    {
        fresh,
        on_path,
        done
    };
    std::vector<std::vector<std::size_t>> callees = call_graph(pipelines);
    std::vector<std::uint64_t> depths(pipelines.size(), 0);
    std::vector<Mark> marks(pipelines.size(), Mark::fresh);
    std::vector<std::pair<std::size_t, std::size_t>> path; // (pipeline, next callee position)
    for (std::size_t root = 0; root < pipelines.size(); ++root)
    {
        if (!pipelines[root] || marks[root] != Mark::fresh)
            continue;
        marks[root] = Mark::on_path;
        path.emplace_back(root, 0);
        while (!path.empty())
        {
            auto& [pipeline, next] = path.back();
            if (next < callees[pipeline].size())
            {
                // next must advance before emplace_back, which can reallocate path and leave both
                // references dangling; the continue fetches them anew.
                std::size_t callee = callees[pipeline][next++];
                if (marks[callee] == Mark::fresh)
                {
                    marks[callee] = Mark::on_path;
                    path.emplace_back(callee, 0);
                }
                continue;
            }
            std::uint64_t deepest = 0;
            // A callee not done by now is still on the path, so the call closes a cycle and is
            // left out. With 0 calling 1 and 1 calling 0, the walk from 0 gives pipeline 1 depth 1
            // and pipeline 0 depth 2.
            for (std::size_t callee : callees[pipeline])
                if (marks[callee] == Mark::done)
                    deepest = std::max(deepest, depths[callee]);
            depths[pipeline] = deepest + 1;
            marks[pipeline] = Mark::done;
            path.pop_back();
        }
    }
    return depths;
}

void check_parameter_operands(std::span<const std::optional<Pipeline>> pipelines, std::size_t parameter_count)
{
    for (std::size_t index = 0; index < pipelines.size(); ++index)
    {
        if (!pipelines[index])
            continue;
        const std::vector<Stage>& stages = pipelines[index]->stages;
        for (std::size_t stage = 0; stage < stages.size(); ++stage)
        {
            std::vector<const StageOperand*> operands = stages[stage].read_operands();
            for (std::size_t operand = 0; operand < operands.size(); ++operand)
            {
                // An operand that reads no parameter answers none and passes. Valid indices lie
                // below parameter_count, so in a program without parameters the first parameter
                // operand stops.
                std::optional<std::uint32_t> parameter = operands[operand]->read_parameter();
                if (parameter && *parameter >= parameter_count)
                    base::fatal_stopf(messages::parameter_out_of_range, *parameter, parameter_count, index,
                                      stage, operand);
            }
        }
    }
}

} // namespace tarnel::program
