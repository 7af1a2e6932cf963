// Pushing update records and sending the reports that wait for event room. Audio thread.

#include "corvane/src/run/reports.h"

#include <limits>

namespace corvane::run
{

void push_update(UpdateProducer& link, RunnerUpdate&& record, RetireSink& retire) noexcept
{
    if (link.push(std::move(record)))
        return;
    if (auto* voice_event = record.get_if<updates::VoiceEvent>(); voice_event && voice_event->error)
        retire.retire(retired::UnsentError{std::move(voice_event->error)});
}

void LoopReports::flush_pending_reports(UpdateProducer& link, RetireSink& retire) noexcept
{
    if (pending_kept_no_voice && free_event_room() != 0)
    {
        push_update(link, updates::KeptNoVoice{*pending_kept_no_voice}, retire);
        ++events_sent;
        pending_kept_no_voice.reset();
    }
    if (pending_program_swapped && free_event_room() != 0)
    {
        push_update(link, updates::ProgramSwapped{*pending_program_swapped, true, pending_swap_frame},
                    retire);
        ++events_sent;
        pending_program_swapped.reset();
    }
    if (events_dropped != 0 && free_event_room() != 0)
    {
        push_update(link, updates::EventsDropped{events_dropped}, retire);
        ++events_sent;
        events_dropped = 0;
    }
}

void LoopReports::flush_swap_report_ahead(UpdateProducer& link, RetireSink& retire) noexcept
{
    if (!pending_program_swapped)
        return;
    push_update(link, updates::ProgramSwapped{*pending_program_swapped, false, pending_swap_frame}, retire);
    pending_program_swapped.reset();
}

void LoopReports::add_freed(std::uint64_t count) noexcept
{
    if (__builtin_add_overflow(freed_on_audio_thread, count, &freed_on_audio_thread))
        freed_on_audio_thread = std::numeric_limits<std::uint64_t>::max();
}

} // namespace corvane::run
