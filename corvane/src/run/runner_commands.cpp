// Applying the control ring's commands to the runner. Audio thread: nothing here waits, allocates or frees;
// what a command brings is moved into the runner or retired.

#include "corvane/src/run/runner.h"

#include "base/src/stop.h"
#include "corvane/src/run/messages.h"
#include "tarnel/src/program/program.h"

#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane::run
{

template <class Match> std::optional<std::size_t> Runner::find_voice(Match&& match) const noexcept
{
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].voice && match(*slots_[i].voice))
            return i;
    return std::nullopt;
}

void Runner::apply_command(LoopReports& reports, RunnerCommand& command, UpdateProducer& link,
                           RetireSink& retire) noexcept
{
    switch (command.kind())
    {
    case 0:
        apply_voice_command(reports, std::get<VoiceCommand>(command.variant()), link, retire);
        break;
    case 1:
    {
        std::vector<RunnerCommand>& commands = std::get<Batch>(command.variant()).commands;
        for (RunnerCommand& inner : commands)
            apply_command(reports, inner, link, retire);
        // The list still holds the moved-from commands; the worker frees it. Without capacity it owns
        // nothing.
        if (commands.capacity() != 0)
            retire.retire(retired::UsedBatch{std::move(commands)});
        break;
    }
    default:
        apply_swap(std::get<SwapProgram>(command.variant()), reports, link, retire);
        break;
    }
}

void Runner::apply_swap(SwapProgram& swap, LoopReports& reports, UpdateProducer& link,
                        RetireSink& retire) noexcept
{
    const bool keeps_voices =
        swap.previous && reports.held_program && *swap.previous == *reports.held_program;
    if (!keeps_voices)
    {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].voice)
                end_voice(i, reports, link, retire);
        if (swap.previous)
            reports.pending_kept_no_voice = swap.generation;
    }
    reports.held_program = swap.program_id;
    install_program(swap, reports, link, retire);
    reports.pending_program_swapped = swap.generation; // replaces any still pending
    reports.pending_swap_frame = reports.block_frame;
    reports.flush_pending_reports(link, retire);
}

bool Runner::accepts_start(const LoopReports& reports, std::uint64_t program_id,
                           std::uint64_t pipeline) const noexcept
{
    // A start prepared for another program names its pipeline in that program's numbering.
    return program_.program && reports.held_program == program_id &&
           program_.program->find_pipeline(tarnel::program::PipelineIndex{pipeline}) != nullptr;
}

void Runner::report_started(std::size_t slot, LoopReports& reports, UpdateProducer& link,
                            RetireSink& retire) noexcept
{
    const Voice& voice = *slots_[slot].voice;
    reports.flush_swap_report_ahead(link, retire);
    push_update(link,
                updates::VoiceEvent{VoiceEventKind::started, voice.preview, voice.serial, voice.pipeline,
                                    voice.trigger_key, nullptr},
                retire);
}

void Runner::start(voice_commands::Start& start, LoopReports& reports, UpdateProducer& link,
                   RetireSink& retire) noexcept
{
    if (!accepts_start(reports, start.program_id, start.pipeline))
        retire.retire(retired::UnusedStart{std::move(start.run_state), std::move(start.error_box),
                                           std::move(start.failure_reserve)});
    else if (const auto slot = start_voice(start.pipeline, std::move(start.run_state),
                                           std::move(start.error_box), std::move(start.failure_reserve),
                                           start.trigger_key, start.overrides, false, retire))
        report_started(*slot, reports, link, retire);
    if (start.overrides.capacity() != 0)
        retire.retire(retired::UsedOverrides{std::move(start.overrides)});
}

void Runner::note_on(voice_commands::NoteOn& note, LoopReports& reports, UpdateProducer& link,
                     RetireSink& retire) noexcept
{
    if (!accepts_start(reports, note.program_id, note.pipeline))
    {
        retire.retire(retired::UnusedStart{std::move(note.run_state), std::move(note.error_box),
                                           std::move(note.failure_reserve)});
        return;
    }
    std::optional<std::size_t> slot =
        find_voice([&](const Voice& voice) { return voice.preview && voice.pipeline == note.pipeline; });
    if (slot)
        retire.retire(retired::UnusedStart{std::move(note.run_state), std::move(note.error_box),
                                           std::move(note.failure_reserve)});
    else
    {
        slot = start_voice(note.pipeline, std::move(note.run_state), std::move(note.error_box),
                           std::move(note.failure_reserve), note.trigger_key, {}, true, retire);
        if (!slot)
            return;
        report_started(*slot, reports, link, retire);
    }
    VoiceSlot& playing = slots_[*slot];
    if (playing.held_notes.size() == held_note_capacity)
        return;
    playing.held_notes.push({note.note_id, note.pitch}, messages::held_notes);
    playing.events.push({note_on_event, note.note_id, note.pitch, note.velocity}, messages::slot_events);
}

void Runner::set_param(const voice_commands::SetParam& command) noexcept
{
    if (!program_.program || program_.program->parameter_indices.empty())
        return;
    const auto found =
        program_.program->parameter_indices.find(tarnel::program::ParamId{command.parameter_id});
    if (found == program_.program->parameter_indices.end())
        return;
    const std::size_t index = found->second;
    base::check(index < program_.program->parameters.size() && index < program_.parameter_values.size(),
                messages::parameter_index);
    if (command.value.element_type() != program_.program->parameters[index].default_value.element_type())
        return;
    program_.parameter_values[index] = command.value;
}

void Runner::set_streams(voice_commands::SetStreams& command, RetireSink& retire) noexcept
{
    if (pending_streams_)
        retire.retire(retired::OldStreams{std::move(*pending_streams_)});
    pending_streams_ = std::move(command.resolver); // into a moved-from resolver: frees nothing
    (void)try_publish_streams(retire);
}

void Runner::apply_voice_command(LoopReports& reports, VoiceCommand& command, UpdateProducer& link,
                                 RetireSink& retire) noexcept
{
    using namespace voice_commands;
    VoiceCommand::Variant& kind = command.variant();
    if (auto* start_command = std::get_if<Start>(&kind))
        start(*start_command, reports, link, retire);
    else if (auto* stop = std::get_if<Stop>(&kind))
    {
        if (const auto slot = find_voice([&](const Voice& voice) { return voice.serial == stop->serial; }))
            end_voice(*slot, reports, link, retire);
    }
    else if (std::holds_alternative<StopAll>(kind))
    {
        stand_in_.silence_all();
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].voice)
                end_voice(i, reports, link, retire);
    }
    else if (auto* set_voice_param = std::get_if<SetVoiceParam>(&kind))
    {
        const auto slot =
            find_voice([&](const Voice& voice) { return voice.serial == set_voice_param->serial; });
        if (slot && set_voice_param->param_index < slots_[*slot].voice_params.size())
            slots_[*slot].voice_params[set_voice_param->param_index] = set_voice_param->value;
    }
    else if (auto* set_parameter = std::get_if<SetParam>(&kind))
        set_param(*set_parameter);
    else if (auto* set_gain = std::get_if<SetGain>(&kind))
        output_gain_ = std::isfinite(set_gain->gain) && set_gain->gain >= 0.0f ? set_gain->gain : 0.0f;
    else if (auto* set_streams_command = std::get_if<SetStreams>(&kind))
        set_streams(*set_streams_command, retire);
    else if (auto* note = std::get_if<NoteOn>(&kind))
        note_on(*note, reports, link, retire);
    else if (auto* note_off = std::get_if<NoteOff>(&kind))
    {
        const auto slot = find_voice([&](const Voice& voice)
                                     { return voice.preview && voice.pipeline == note_off->pipeline; });
        if (slot)
            slots_[*slot].note_off(note_off->note_id);
    }
    else if (auto* stand_in_on = std::get_if<StandInNoteOn>(&kind))
        stand_in_.note_on(stand_in_on->note_id, stand_in_note(stand_in_on->pitch, stand_in_on->velocity,
                                                              static_cast<float>(rate_)));
    else if (auto* stand_in_off = std::get_if<StandInNoteOff>(&kind))
        stand_in_.note_off(stand_in_off->note_id);
}

} // namespace corvane::run
