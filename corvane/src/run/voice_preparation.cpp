// Voice tables, prepared triggers and preview note-ons from one live build. State thread; allocates.

#include "corvane/src/run/voice_preparation.h"

#include "tarnel/src/program/program.h"
#include "tarnel/src/run/error.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <variant>

namespace corvane::run
{

VoiceTables runtime_voice_state(const LiveBuild& build, std::uint32_t rate)
{
    VoiceTables tables = VoiceTables::with_random_keys();
    for (const auto& [clip, defaults] : build.voice_param_defaults)
        if (std::optional<PipelineIndex> pipeline = build.clip_pipeline(clip))
            tables.default_params.insert_or_assign(pipeline->value, defaults);
    for (const auto& [clip, timing] : build.clip_timings)
    {
        if (build.clips_without_body.contains(clip))
            continue;
        const auto* fixed = std::get_if<build::HeadDuration::Fixed>(&timing.value);
        if (fixed == nullptr)
            continue;
        if (std::optional<PipelineIndex> pipeline = build.clip_pipeline(clip))
            tables.body_lengths.insert_or_assign(pipeline->value, body_length_frames(fixed->seconds, rate));
    }
    tables.stream_sources = build.stream_sources;
    tables.tempo = build.tempo;
    return tables;
}

std::unique_ptr<tarnel::run::FailureReserve> failure_reserve_for(const tarnel::program::Program& program,
                                                                 PipelineIndex pipeline)
{
    (void)live_pipeline(program, pipeline); // stops on a tombstone or an index past the table
    return std::make_unique<tarnel::run::FailureReserve>(program.call_depths[pipeline.value] + 1);
}

std::uint64_t body_length_frames(double seconds, std::uint32_t rate) noexcept
{
    const double frames = std::ceil(seconds * static_cast<double>(rate));
    if (!(frames > 0.0)) // also NaN
        return 0;
    // 2^64 is exact in a double; every double below it converts without overflow.
    if (frames >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(frames);
}

base::Result<PreparedTrigger, TriggerError> PreparedTrigger::prepare(const LiveBuild& build,
                                                                     const ClipId& clip,
                                                                     std::uint64_t trigger_key,
                                                                     std::vector<ParamOverride> overrides)
{
    if (build.uses_stand_in(clip))
        return base::fail(TriggerError::uses_stand_in);
    std::optional<PipelineIndex> pipeline = build.clip_pipeline(clip);
    if (!pipeline)
        return base::fail(TriggerError::no_pipeline);
    for (const ParamOverride& entry : overrides)
    {
        VoiceParamType type = build.voice_param_type(clip, entry.index);
        if (type.kind == VoiceParamType::Kind::none)
            return base::fail(TriggerError::no_pipeline);
        if (type.kind == VoiceParamType::Kind::out_of_range)
            return base::fail(TriggerError::param_out_of_range);
        if (type.has_width || type.element != entry.value.element_type())
            return base::fail(TriggerError::param_type);
    }
    PreparedTrigger prepared;
    prepared.run_state =
        tarnel::run::RunState::create(*build.program, live_pipeline(*build.program, *pipeline));
    prepared.failure_reserve = failure_reserve_for(*build.program, *pipeline);
    prepared.overrides = std::move(overrides);
    prepared.program_id = build.program_id;
    prepared.clip = clip;
    prepared.pipeline = pipeline->value;
    prepared.trigger_key = trigger_key;
    return prepared;
}

std::optional<VoiceCommand> note_on_command(const LiveBuild& build, const ClipId& clip,
                                            std::uint64_t trigger_key, std::uint32_t note_id, float pitch,
                                            float velocity)
{
    if (build.uses_stand_in(clip))
        return VoiceCommand(voice_commands::StandInNoteOn{note_id, pitch, velocity});
    std::optional<PipelineIndex> pipeline = build.clip_pipeline(clip);
    if (!pipeline)
        return std::nullopt;
    voice_commands::NoteOn note;
    note.run_state = tarnel::run::RunState::create(*build.program, live_pipeline(*build.program, *pipeline));
    note.pipeline = pipeline->value;
    note.trigger_key = trigger_key;
    note.note_id = note_id;
    note.pitch = pitch;
    note.velocity = velocity;
    note.program_id = build.program_id;
    // Boxed here so that a voice it starts can fail without allocating on the audio thread.
    note.error_box = std::make_unique<tarnel::run::RunError>();
    note.failure_reserve = failure_reserve_for(*build.program, *pipeline);
    return VoiceCommand(std::move(note));
}

} // namespace corvane::run
