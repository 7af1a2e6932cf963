// Voice slots: making one and letting go of a preview voice's note. The note-off runs on the audio thread.

#include "corvane/src/run/voice_slot.h"

#include "corvane/src/run/messages.h"

namespace corvane::run
{

void VoiceSlot::note_off(std::uint32_t note_id) noexcept
{
    std::size_t held = 0;
    while (held < held_notes.size() && held_notes[held].note_id != note_id)
        ++held;
    if (held == held_notes.size())
        return;
    const float pitch = held_notes[held].pitch;
    held_notes.swap_remove(held);

    for (std::size_t i = 0; i < events.size(); ++i)
    {
        if (events[i].kind == note_on_event && events[i].note_id == note_id)
        {
            // The note never sounded: no note off follows.
            events.erase(i);
            return;
        }
    }
    events.push({note_off_event, note_id, pitch, 0.0f}, messages::slot_events);
}

VoiceSlot new_voice_slot(std::uint64_t voice_params)
{
    VoiceSlot slot;
    slot.voice_params.assign(voice_params, AtomValue::f32(0.0f));
    return slot;
}

} // namespace corvane::run
