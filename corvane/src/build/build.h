#pragma once
// The document build's entry: a project's document into one module of clip functions with the tables the
// runtime and the mapping read, the clips it left out and why, or the one failure, lowering. The build
// state lives as long as the project and keeps what must stay stable from build to build. Both are used on
// the thread that owns the project; the finished Build is a plain value the caller may move elsewhere.
//
// Includes the HIR and MIR modules: include it where a Build is made or read, not in widely used headers.

#include "base/src/result.h"
#include "corvane/src/build/build_options.h"
#include "corvane/src/build/head_table.h"
#include "corvane/src/build/kept_clips.h"
#include "corvane/src/build/leave_out_reason.h"
#include "corvane/src/build/param_registry.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/build/timing/clip_timings.h"
#include "tarnel/src/hir/lower/scratch.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/mir/function.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane::document
{
struct Document;
}
namespace tarnel::hir::lower
{
struct LowerError;
}

namespace corvane::build
{

// The processor time of the calling thread each step of one build took, as the build ran it, for a caller
// that times them (the build benchmarks). The steps add up to the build's own processor time: `other_ms` is
// the assembly of the result.
struct BuildPhaseTimes
{
    double graph_ms = 0.0;    // the clip graph and the clips it leaves out
    double hir_ms = 0.0;      // every clip's function built
    double lowering_ms = 0.0; // the module type-checked and lowered
    double passes_ms = 0.0;   // the optimiser over every function
    double timing_ms = 0.0;   // every clip timed as a root
    double other_ms = 0.0;    // the state's copies and the result's tables
    std::uint64_t sweeps = 0; // optimiser sweeps over all functions
    std::size_t functions = 0;
    std::size_t reused_clips = 0; // clips taken from the state instead of compiled
    bool timings_kept = false;    // the timings taken from the state instead of worked out
};

// The document-wide maps from each kind of live parameter key to its id. A build shares them, never changed
// once made, with the build state and with the next build when its compiled clips hold the same keys.
using DeviceParamMap = std::unordered_map<DeviceParamKey, ParamId>;
using DepthParamMap = std::unordered_map<DepthParamKey, ParamId>;
using ModulatorParamMap = std::unordered_map<ModulatorParamKey, ParamId>;

// One project's build state: created when it opens, read and updated by every build.
struct BuildState
{
    // The parameter maps of the last successful build, shared with it; never null.
    std::shared_ptr<const DeviceParamMap> last_device_params = std::make_shared<const DeviceParamMap>();
    std::shared_ptr<const DepthParamMap> last_depth_params = std::make_shared<const DepthParamMap>();
    std::shared_ptr<const ModulatorParamMap> last_modulator_params =
        std::make_shared<const ModulatorParamMap>();
    // Emptied before each build's clip loop; afterwards the entries of the clips it compiled, also when it
    // then failed.
    HeadTable head_table;
    std::unordered_map<document::ClipId, FunctionId> clip_functions;
    // The optimised functions and the parameters of the last successful module; the functions are shared
    // with that module.
    std::map<FunctionId, std::shared_ptr<const tarnel::mir::MirFunction>> last_functions;
    tarnel::hir::ParamTable last_params;
    // Every clip the last successful build compiled, with what its compile read: a build compiles only the
    // clips whose inputs changed and takes the others, and their optimised functions, from here. Holds no
    // clip the document no longer has; emptied by a failed build.
    std::unordered_map<document::ClipId, KeptClip> kept_clips;
    // The timings of the last successful build when it left no clip out, shared with it, and the tempo it
    // timed them at: a build that leaves none out either, at the same tempo, whose every clip is timed as
    // before (compiled with the same inputs, or changed only in its mixer), shares them instead of timing
    // every clip again. Null after any other build.
    std::shared_ptr<const timing::ClipTimings> last_timings;
    float last_timings_tempo = 0.0f;
    // Storage the module lowering reuses from one build to the next.
    tarnel::hir::lower::LoweringScratch lowering_scratch;
    // Never emptied: a parameter keeps its id across builds.
    ParamRegistry param_registry;
    BuildOptions options;
    // Successful builds so far; counted by the caller.
    std::uint64_t generation = 0;
    // Where each build writes its steps' times when set; a failed build leaves it as it was.
    BuildPhaseTimes* phase_times = nullptr;
};

// The tables held by shared pointer are never changed once made, and are shared with the build state and
// with later builds that find them unchanged, so that a rebuild neither copies nor frees them; none is null.
struct Build
{
    // In the order they were appended; empty when probes are not collected.
    std::vector<ProbeRecord> probes;
    std::unordered_map<document::ClipId, FunctionId> clip_functions;
    std::unordered_map<document::ClipId, std::shared_ptr<const CompiledClipRecord>> compiled_clips;
    std::unordered_map<document::ClipId, std::vector<tarnel::data_type::Scalar>> input_defaults;
    std::unordered_map<document::ClipId, HeadDuration> heads;
    std::unordered_set<document::ClipId> own_tempo_clips;
    std::shared_ptr<const DeviceParamMap> device_params = std::make_shared<const DeviceParamMap>();
    std::shared_ptr<const DepthParamMap> depth_params = std::make_shared<const DepthParamMap>();
    std::shared_ptr<const ModulatorParamMap> modulator_params = std::make_shared<const ModulatorParamMap>();
    // The document's tempo as held.
    float tempo = 0.0f;
    // Every clip but those left out for a cycle or a dangling instance, timed as a root.
    std::shared_ptr<const timing::ClipTimings> timings = std::make_shared<const timing::ClipTimings>();
    // The module as lowered, and as optimised.
    tarnel::hir::HirModule hir;
    tarnel::mir::MirModule module;
    LeftOutMap left_out;
};

// The build's only failure: the module could not be lowered.
struct BuildError
{
    struct LoweringFailed
    {
        // Shared so that this header needs no lowering header.
        std::shared_ptr<const tarnel::hir::lower::LowerError> error;
    };

    LoweringFailed value;

    // "HIR module lowering failed".
    std::string_view message() const noexcept;
};

// Reads nothing but its arguments and writes nothing but `state` and its result.
base::Result<Build, BuildError> compile_document(const document::Document& document, BuildState& state);

} // namespace corvane::build
