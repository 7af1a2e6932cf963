// The kept-voice table: clips paired across two builds in the previous build's map order, each pair's
// pipeline trees compared by the program's own state layout and call walk. Control side.

#include "corvane/src/run/kept_voices.h"

#include "corvane/src/run/live_build.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace corvane::run
{
namespace
{

std::optional<tarnel::run::StateSignature> signature_of(const tarnel::program::Stage::Process& process)
{
    if (process.processor == nullptr)
        return std::nullopt;
    return process.processor->state_signature();
}

} // namespace

std::vector<KeptVoice> KeptVoices::compute(const LiveBuild* previous, const LiveBuild& next)
{
    if (previous == nullptr)
        return {};
    std::vector<std::pair<PipelineIndex, PipelineIndex>> pairs;
    for (const auto& [clip, function] : previous->clip_functions)
    {
        std::optional<PipelineIndex> old_pipeline = previous->clip_pipeline(clip);
        if (!old_pipeline)
            continue;
        if (std::optional<PipelineIndex> new_pipeline = next.clip_pipeline(clip))
            pairs.emplace_back(*old_pipeline, *new_pipeline);
    }
    std::size_t size = 0;
    for (const auto& [old_pipeline, new_pipeline] : pairs)
        size = std::max(size, old_pipeline.value + 1);
    std::vector<KeptVoice> kept(size);
    for (const auto& [old_pipeline, new_pipeline] : pairs)
        if (tarnel::program::can_keep_voice(*previous->program, old_pipeline, *next.program, new_pipeline,
                                            signature_of))
            kept[old_pipeline.value] = KeptVoice{1, new_pipeline.value};
    return kept;
}

} // namespace corvane::run
