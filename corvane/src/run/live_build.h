#pragma once
// The runtime's records of one compiled build: the LiveBuild, through which builds are compared, voices
// prepared and the engine's lookups answered while the build plays, and the BuildResolver, through which the
// reports of the build's program are read. Made once per build on the thread that takes builds and never
// changed afterwards; shared between threads only as immutable values.

#include "corvane/src/build/head_table.h"
#include "corvane/src/build/param_keys.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/program/pipeline_index.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane::build
{
struct Build;
}
namespace corvane::document
{
struct Document;
}
namespace corvane::document::clip
{
class Clip;
}
namespace tarnel::mir
{
struct MirModule;
}
namespace tarnel::program
{
struct Pipeline;
struct Program;
} // namespace tarnel::program
namespace wobrix::core
{
class AudioBuffer;
}

namespace corvane::run
{

using document::ClipId;
using document::InstanceId;
using tarnel::program::PipelineIndex;

// The type of one voice param, as the engine checks a value against it before it sends the value.
struct VoiceParamType
{
    enum class Kind : std::uint8_t
    {
        none,         // the clip has no pipeline
        out_of_range, // the index names no input port
        atom,
    };

    Kind kind = Kind::none;
    bool has_width = false; // the port declares a width
    tarnel::data_type::PrimitiveType element = tarnel::data_type::PrimitiveType::unit;

    static VoiceParamType atom(bool has_width, tarnel::data_type::PrimitiveType element) noexcept
    {
        return {Kind::atom, has_width, element};
    }

    friend bool operator==(const VoiceParamType&, const VoiceParamType&) = default;
};

using StreamSources = std::vector<std::shared_ptr<const wobrix::core::AudioBuffer>>;

struct LiveBuild
{
    // In this order: the build's module, its clip functions and the pipelines they compiled to, the program,
    // the tables the engine's lookups search, each clip's default voice params, timings and the clips that
    // get no body length, the buffers its streamed clips start from, the program's id and the tempo.
    std::shared_ptr<const tarnel::mir::MirModule> module;
    std::unordered_map<ClipId, tarnel::hir::FunctionId> clip_functions;
    std::unordered_map<tarnel::hir::FunctionId, PipelineIndex> function_pipelines;
    std::shared_ptr<const tarnel::program::Program> program;
    std::unordered_map<build::DeviceParamKey, tarnel::hir::ParamId> voice_targets;
    std::unordered_map<build::DepthParamKey, tarnel::hir::ParamId> trigger_targets;
    std::unordered_map<build::ModulatorParamKey, tarnel::hir::ParamId> param_targets;
    std::unordered_map<ClipId, std::vector<tarnel::data_type::Scalar>> voice_param_defaults;
    // A Fixed head is a length known in seconds; the other kinds give no body length.
    std::unordered_map<ClipId, build::HeadDuration> clip_timings;
    std::unordered_set<ClipId> clips_without_body;
    StreamSources stream_sources; // sorted by address, each buffer once
    std::uint64_t program_id = 0;
    float tempo = 0.0f;

    // The record of `build` compiled into `program`, whose function map gives the function pipelines. The
    // clips the build left out get no body length.
    static LiveBuild from_build(const build::Build& build,
                                std::shared_ptr<const tarnel::mir::MirModule> module,
                                std::shared_ptr<const tarnel::program::Program> program,
                                StreamSources stream_sources, std::uint64_t program_id);

    // The pipeline the clip's function compiled to; none without a function or a pipeline for it.
    std::optional<PipelineIndex> clip_pipeline(const ClipId& clip) const;
    // Voice param `index` is input port index + 4 of the clip's pipeline.
    VoiceParamType voice_param_type(const ClipId& clip, std::uint64_t index) const;
    // Whether the clip's pipeline puts out nothing but events after its two leading outputs, so that its
    // notes play on the stand-in instrument.
    bool uses_stand_in(const ClipId& clip) const;
};

// The pipeline at `index` of the build's program; an index past the table or a tombstone stops the program,
// as the build guarantees every clip's pipeline.
const tarnel::program::Pipeline& live_pipeline(const tarnel::program::Program& program, PipelineIndex index);

// A two-way map between clips and the pipelines they compiled to. Inserting a pair first removes any pair
// that holds either side, so each clip and each pipeline appears at most once.
class ClipPipelines
{
public:
    void insert(const ClipId& clip, PipelineIndex pipeline);
    std::optional<PipelineIndex> pipeline_of(const ClipId& clip) const;
    std::optional<ClipId> clip_of(PipelineIndex pipeline) const;
    std::size_t size() const noexcept { return by_clip_.size(); }

private:
    std::unordered_map<ClipId, std::uint64_t> by_clip_;
    std::unordered_map<std::uint64_t, ClipId> by_pipeline_;
};

// Hashes instance ids with SipHash-1-3 under the map's own random keys.
struct InstanceIdHash
{
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;

    std::size_t operator()(const InstanceId& instance) const noexcept;
};

// The clip each instance of the document plays.
using InstanceClips = std::unordered_map<InstanceId, ClipId, InstanceIdHash>;

// An empty map with fresh random hashing keys.
InstanceClips new_instance_clips();
// Adds every instance `clip` holds; an instance already in the map takes the clip it plays here.
void insert_instance_clips(InstanceClips& map, const document::clip::Clip& clip);
// Every instance of every clip of the document, in a map with fresh random keys; an identifier met twice
// keeps the last clip.
InstanceClips collect_instance_clips(const document::Document& document);

struct BuildResolver
{
    std::vector<build::ProbeRecord> probes; // the build's order: a report's probe number selects one
    std::shared_ptr<const tarnel::program::Program> program;
    ClipPipelines clip_pipelines;
    InstanceClips instance_clips;
    std::unordered_map<ClipId, build::CoreSummary> core_symbols;

    // The resolver of `build` as `live` recorded it: one clip-pipeline pair per clip whose function has a
    // pipeline, and each compiled clip's core summary.
    static BuildResolver from_build(const build::Build& build, const LiveBuild& live,
                                    InstanceClips instance_clips);
};

} // namespace corvane::run
