#pragma once
// What a new voice needs, made off the audio thread so that the audio thread only takes it: the voice
// tables of a program swap, prepared triggers with their checked overrides and fresh run state, and the
// note-on of a preview note. State thread only, against one immutable live build.

#include "base/src/result.h"
#include "corvane/src/run/commands.h"
#include "corvane/src/run/live_build.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::run
{

// The build's default voice params and body lengths by pipeline, its stream sources and tempo.
VoiceTables runtime_voice_state(const LiveBuild& build, std::uint32_t rate);

// ceil(seconds × rate) frames, saturating: NaN and negative lengths give 0, lengths of 2^64 frames or more
// the largest count.
std::uint64_t body_length_frames(double seconds, std::uint32_t rate) noexcept;

// Why a trigger was refused; the codes are the engine's.
enum class TriggerError : std::uint8_t
{
    no_pipeline = 0,        // unknown clip, or its function compiled to no pipeline
    uses_stand_in = 1,      // the clip plays through the stand-in instrument
    param_out_of_range = 2, // an override names a voice param the pipeline lacks
    param_type = 3,         // an override's value does not fit its voice param
};

// Room for every error layer of a failure of `pipeline`: one more frame than its deepest call chain.
std::unique_ptr<tarnel::run::FailureReserve> failure_reserve_for(const tarnel::program::Program& program,
                                                                 PipelineIndex pipeline);

// A voice start made ready for a Start command, which takes its run state, overrides and failure reserve.
struct PreparedTrigger
{
    std::vector<ParamOverride> overrides;
    std::optional<tarnel::run::RunState> run_state; // present until the trigger starts a voice
    std::unique_ptr<tarnel::run::FailureReserve> failure_reserve = nullptr;
    std::uint64_t program_id = 0;
    ClipId clip;
    std::uint64_t pipeline = 0;
    std::uint64_t trigger_key = 0;

    // Checks in this order: the stand-in, the clip's pipeline, then each override's index and type.
    // The overrides are freed on a refusal.
    static base::Result<PreparedTrigger, TriggerError> prepare(const LiveBuild& build, const ClipId& clip,
                                                               std::uint64_t trigger_key,
                                                               std::vector<ParamOverride> overrides);
};

// The note-on of a preview note: on the stand-in for a clip that uses it, else on a voice of the clip's
// pipeline with a fresh run state; none for a clip without a pipeline.
std::optional<VoiceCommand> note_on_command(const LiveBuild& build, const ClipId& clip,
                                            std::uint64_t trigger_key, std::uint32_t note_id, float pitch,
                                            float velocity);

} // namespace corvane::run
