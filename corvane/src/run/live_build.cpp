// A live build's pipeline look-ups and the two-way map between clips and pipelines. Control side.

#include "corvane/src/run/live_build.h"

#include "base/src/stop.h"
#include "corvane/src/run/messages.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/siphash.h"

#include <span>

namespace corvane::run
{

// Answers questions about a clip by following two maps, clip to function and function to pipeline,
// and then reading the port types of the pipeline found. A clip that drops out at either map gets
// an empty answer, whereas a pipeline index the program cannot honour stops the process. The
// two-way map is separate state: it stores each pair once per direction, and its insert keeps both
// halves in step.
std::optional<PipelineIndex> LiveBuild::clip_pipeline(const ClipId& clip) const
{
    auto function = clip_functions.find(clip);
    if (function == clip_functions.end())
        return std::nullopt;
    auto pipeline = function_pipelines.find(function->second);
    if (pipeline == function_pipelines.end())
        return std::nullopt;
    return pipeline->second;
}

VoiceParamType LiveBuild::voice_param_type(const ClipId& clip, std::uint64_t index) const
{
    std::optional<PipelineIndex> pipeline = clip_pipeline(clip);
    if (!pipeline)
        return {};
    const std::vector<tarnel::ops::PortType>& inputs = live_pipeline(*program, *pipeline).input_port_types;
    // Voice param i is input i + 4, after the four host inputs; spelled so that no index can overflow.
    if (inputs.size() <= 4 || index >= inputs.size() - 4)
        return {VoiceParamType::Kind::out_of_range};
    // With six inputs, index 1 reads input 5, while index 2 was already turned away above as out
    // of range.
    const tarnel::ops::AtomType* atom = inputs[index + 4].as_atom();
    base::check(atom != nullptr, messages::structured_input);
    return VoiceParamType::atom(atom->width.has_value(), atom->element);
}

bool LiveBuild::uses_stand_in(const ClipId& clip) const
{
    std::optional<PipelineIndex> pipeline = clip_pipeline(clip);
    if (!pipeline)
        return false;
    const std::vector<tarnel::ops::PortType>& outputs = live_pipeline(*program, *pipeline).output_port_types;
    if (outputs.size() <= 2 || outputs[2].is_atom())
        return false;
    for (std::size_t output = 3; output < outputs.size(); ++output)
        if (outputs[output].is_atom())
            return false;
    return true;
}

const tarnel::program::Pipeline& live_pipeline(const tarnel::program::Program& program, PipelineIndex index)
{
    // The bound is checked before the slot is read; only then can an empty slot be told apart from
    // a bad index.
    if (index.value >= program.pipelines.size())
        base::fatal_stopf(tarnel::program::messages::index_out_of_bounds, program.pipelines.size(),
                          index.value);
    if (!program.pipelines[index.value])
        base::fatal_stopf(messages::tombstone, static_cast<unsigned long long>(index.value));
    return *program.pipelines[index.value];
}

void ClipPipelines::insert(const ClipId& clip, PipelineIndex pipeline)
{
    // Both old pairs have to go, since emplace never overwrites. With A-1 and B-2 stored,
    // inserting A-2 drops A-1 here and B-2 below, leaving A-2 alone in both directions.
    if (auto old = by_clip_.find(clip); old != by_clip_.end())
    {
        by_pipeline_.erase(old->second);
        by_clip_.erase(old);
    }
    if (auto old = by_pipeline_.find(pipeline.value); old != by_pipeline_.end())
    {
        // The opposite entry goes first, because its key is read through the iterator that the
        // next erase invalidates.
        by_clip_.erase(old->second);
        by_pipeline_.erase(old);
    }
    by_clip_.emplace(clip, pipeline.value);
    by_pipeline_.emplace(pipeline.value, clip);
}

std::optional<PipelineIndex> ClipPipelines::pipeline_of(const ClipId& clip) const
{
    auto found = by_clip_.find(clip);
    if (found == by_clip_.end())
        return std::nullopt;
    return PipelineIndex{found->second};
}

std::optional<ClipId> ClipPipelines::clip_of(PipelineIndex pipeline) const
{
    auto found = by_pipeline_.find(pipeline.value);
    if (found == by_pipeline_.end())
        return std::nullopt;
    return found->second;
}

std::size_t InstanceIdHash::operator()(const InstanceId& instance) const noexcept
{
    const auto& bytes = instance.uuid.bytes();
    return static_cast<std::size_t>(tarnel::run::siphash<1, 3>(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()), k0, k1));
}

} // namespace corvane::run
