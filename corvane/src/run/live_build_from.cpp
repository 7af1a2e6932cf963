// Live builds and build resolvers made from a build record and its compiled program. Control side, where
// builds are taken; kept apart from the look-ups because the build record's headers are costly to compile.

#include "corvane/src/run/live_build.h"

#include "corvane/src/build/build.h"
#include "tarnel/src/program/program.h"

#include <utility>

namespace corvane::run
{

// Copies the tables of a build record into a live build, then derives a resolver from that result.
// The live build has to come first, because the resolver takes its clip functions, function
// pipelines and program from it instead of from the build. Both records share ownership of the one
// program.
LiveBuild LiveBuild::from_build(const build::Build& build,
                                std::shared_ptr<const tarnel::mir::MirModule> module,
                                std::shared_ptr<const tarnel::program::Program> program,
                                StreamSources stream_sources, std::uint64_t program_id)
{
    LiveBuild live;
    live.module = std::move(module);
    live.clip_functions = build.clip_functions;
    // Reads the map through the program pointer, so it must come before the next statement moves
    // that pointer away.
    live.function_pipelines.insert(program->function_map.begin(), program->function_map.end());
    live.program = std::move(program);
    // These three tables are reached by dereferencing, so the build must have them in place before
    // it is recorded.
    live.voice_targets = *build.device_params;
    live.trigger_targets = *build.depth_params;
    live.param_targets = *build.modulator_params;
    live.voice_param_defaults = build.input_defaults;
    live.clip_timings = build.heads;
    for (const auto& [clip, reason] : build.left_out)
        live.clips_without_body.insert(clip);
    live.stream_sources = std::move(stream_sources);
    live.program_id = program_id;
    live.tempo = build.tempo;
    return live;
}

BuildResolver BuildResolver::from_build(const build::Build& build, const LiveBuild& live,
                                        InstanceClips instance_clips)
{
    BuildResolver resolver;
    resolver.probes = build.probes;
    resolver.program = live.program;
    // Should two clips lead to one pipeline, the insert keeps only the one visited later.
    for (const auto& [clip, function] : live.clip_functions)
        if (auto pipeline = live.function_pipelines.find(function); pipeline != live.function_pipelines.end())
            resolver.clip_pipelines.insert(clip, pipeline->second);
    resolver.instance_clips = std::move(instance_clips);
    for (const auto& [clip, compiled] : build.compiled_clips)
        resolver.core_symbols.emplace(clip, compiled->core);
    return resolver;
}

} // namespace corvane::run
